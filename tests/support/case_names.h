#pragma once

// Test-only: a parameterised case's name for ctest from its description,
// which GoogleTest takes only as letters, digits and underscores.

#include <cctype>
#include <string>

namespace fixture {

inline std::string CaseName(const std::string& what) {
  std::string name;
  bool upper = true;
  for (const char c : what) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name.empty() ? "Empty" : name;
}

}  // namespace fixture
