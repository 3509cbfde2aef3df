#pragma once
#include <cstddef>
#include <string>

namespace babel {

// Growable output of one conversion. Room() gives the write position with space for kRoom units;
// Done() takes the position after the units written there. Take() hands over exactly those units.
template <class CharT>
class CTextOutput {
 public:
  static constexpr size_t kRoom = 8;

  explicit CTextOutput(size_t expected) : text_(expected + kRoom, CharT()) {
    next_ = text_.data();
    end_ = next_ + text_.size();
  }

  [[gnu::always_inline]] CharT* Room() {
    if (static_cast<size_t>(end_ - next_) < kRoom) Grow();
    return next_;
  }
  [[gnu::always_inline]] void Done(CharT* next) { next_ = next; }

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
