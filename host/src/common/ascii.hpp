#pragma once

#include <algorithm>
#include <string_view>

namespace sorvani::common {

// Whether `a` and `b` are the same text when ASCII letters are compared without their case, as
// URL schemes and HTTP names and methods are; every other byte must match exactly.
inline bool equals_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&lower](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace sorvani::common
