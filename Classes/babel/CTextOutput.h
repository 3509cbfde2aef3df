#pragma once
#include <cstddef>
#include <string>

namespace babel {

// Growable output of one conversion. After Room() at least kRoom units may be written through Put()
// before Room() is called again; Take() hands over exactly the units written.
template <class CharT>
class CTextOutput {
 public:
  static constexpr size_t kRoom = 8;

  explicit CTextOutput(size_t expected) : text_(expected + kRoom, CharT()) {
    next_ = text_.data();
    end_ = next_ + text_.size();
  }

  void Room() {
    if (static_cast<size_t>(end_ - next_) < kRoom) Grow();
  }
  void Put(CharT unit) { *next_++ = unit; }
  void Put(const CharT* units, size_t count) {
    for (size_t i = 0; i < count; ++i) *next_++ = units[i];
  }

  std::basic_string<CharT> Take() {
    text_.resize(static_cast<size_t>(next_ - text_.data()));
    return std::move(text_);
  }

 private:
  void Grow() {
    size_t used = static_cast<size_t>(next_ - text_.data());
    text_.resize(text_.size() * 2);
    next_ = text_.data() + used;
    end_ = text_.data() + text_.size();
  }

  std::basic_string<CharT> text_;
  CharT* next_;
  CharT* end_;
};

}  // namespace babel
