#pragma once
// glibc iconv as the reference peer of the converter tests.
#include <iconv.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

class CIconv {
 public:
  CIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv ") + from + " -> " + to);
  }
  ~CIconv() { iconv_close(cd_); }
  CIconv(const CIconv&) = delete;
  CIconv& operator=(const CIconv&) = delete;

  // The whole converted text, or nothing when iconv refuses any part of it.
  std::optional<std::string> operator()(std::string_view text) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string in(text);
    std::string out(16 + 8 * text.size(), '\0');
    char* src = in.data();
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0) return std::nullopt;
    if (iconv(cd_, nullptr, nullptr, &dst, &dst_left) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};
