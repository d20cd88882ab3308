// Blanks removed from a text as ALLTRIM, TRIM and LTRIM remove them: spaces
// only (a tab or any other character stays). The views point into `s`.
#pragma once

#include <string>
#include <string_view>

namespace velt {

inline std::string_view LTrimView(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view() : s.substr(b);
}
inline std::string_view RTrimView(std::string_view s) {
  const std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}
inline std::string_view TrimView(std::string_view s) { return RTrimView(LTrimView(s)); }

inline std::string AllTrim(std::string_view s) { return std::string(TrimView(s)); }
inline std::string RTrim(std::string_view s) { return std::string(RTrimView(s)); }
inline std::string LTrim(std::string_view s) { return std::string(LTrimView(s)); }

}  // namespace velt
