#pragma once

#include <functional>
#include <utility>

namespace vcl {

// A control property in the class library's style: read like a value,
// assigned like a field. Every assignment goes through the owner's setter,
// which validates the value and tells the backend, so the window on screen
// always shows what the program last set.
template <typename T>
class Property {
 public:
  using Setter = std::function<void(const T&)>;

  Property(T initial, Setter setter) : value_(std::move(initial)), setter_(std::move(setter)) {}
  Property(const Property&) = delete;

  operator const T&() const { return value_; }
  const T& get() const { return value_; }

  Property& operator=(const T& value) {
    setter_(value);
    return *this;
  }
  Property& operator=(const Property& other) { return *this = other.value_; }

  // Stores a value the owner has already validated.
  void store(T value) { value_ = std::move(value); }

 private:
  T value_;
  Setter setter_;
};

}  // namespace vcl
