/*
 * Walks the form's controls, skips those that are not buttons, and presses the first whose caption
 * matches exactly; without a match nothing happens.
 */
#include "tests/support/window_buttons.h"

#include "platform/window/backend.h"

namespace fixture {

void PressButton(vcl::TForm& form, const std::string& caption) {
  for (const auto& control : form.Controls()) {
    auto* button = dynamic_cast<vcl::TButton*>(control.get());
    if (button != nullptr && button->Caption.get() == caption) {
      vcl::events::ButtonPressed(*button);
      return;
    }
  }
}

}  // namespace fixture
