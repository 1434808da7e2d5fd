#pragma once

#include <string>
#include <vector>

namespace vcl {

// A window described as data, the way a form designer stores it. Positions
// and sizes are pixels at DesignDpi; a backend scales them to its screen.
constexpr int DesignDpi = 120;

enum class ControlKind { Label, Button, ProgressBar };

// Colours are the system's own, named by role, so each backend takes its
// desktop's values.
enum class SystemColor { BtnFace, WindowText };

struct FontLayout {
  std::string Name;  // face name as the designer gave it
  int Height;        // negative: character height in pixels, without leading
  SystemColor Color;
};

struct ControlLayout {
  std::string Name;
  ControlKind Kind;
  int Left, Top, Width, Height;
  std::string Caption;  // empty for a progress bar
  int TabOrder;         // -1: not a tab stop
  bool HasOwnFont;      // false: the form's font
  FontLayout Font;
  int RangeMin = 0;  // progress bar only
  int RangeMax = 0;
};

struct FormLayout {
  std::string Name;
  std::string Caption;
  int Width, Height;  // outer size, frame and title bar included
  bool CanMaximize;
  bool CanResize;
  SystemColor Color;
  FontLayout Font;
  std::vector<ControlLayout> Controls;
};

}  // namespace vcl
