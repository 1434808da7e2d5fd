#pragma once

#include <string>
#include <utility>

namespace vcl {

// The one exception type the platform raises; the application object shows
// it in its standard error box.
class Exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  virtual ~Exception() = default;
  std::string Message;
};

}  // namespace vcl
