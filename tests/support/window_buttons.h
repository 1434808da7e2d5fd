#pragma once

// Test-only: the main window's buttons as a person finds them, by what they
// say, and pressed through the same event a real backend raises.

#include <string>

#include "platform/window/controls.h"

namespace fixture {

inline constexpr char kStartCaption[] = "変換";
inline constexpr char kStopCaption[] = "中止";

// Presses the form's button of that caption, if it has one.
void PressButton(vcl::TForm& form, const std::string& caption);

}  // namespace fixture
