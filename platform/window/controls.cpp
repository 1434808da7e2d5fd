#include "platform/window/controls.h"

#include <algorithm>
#include <limits>

#include "platform/window/backend.h"
#include "platform/window/exception.h"

namespace vcl {

TControl::TControl(TForm& parent, const ControlLayout& layout)
    : TComponent(&parent),
      Parent(parent),
      Layout(layout),
      Caption(layout.Caption,
              [this](const std::string& v) {
                Caption.store(v);
                Changed();
              }),
      Enabled(true, [this](const bool& v) {
        Enabled.store(v);
        Changed();
      }) {
  Name = layout.Name;
}

void TControl::Changed() {
  if (Parent.NativeHandle != nullptr) backend::ControlChanged(*this);
}

void TControl::SetFocus() {
  if (!Enabled) throw Exception("cannot focus a disabled control: " + Name);
  if (Parent.NativeHandle != nullptr) backend::FocusControl(*this);
}

void TButton::Click() {
  if (Enabled && OnClick) Parent.RunHandler([this] { OnClick(this); });
}

TProgressBar::TProgressBar(TForm& parent, const ControlLayout& layout)
    : TControl(parent, layout),
      Min(layout.RangeMin,
          [this](const int& v) {
            Min.store(v);
            if (Max < v) Max.store(v);
            Position.store(std::clamp<int>(Position, Min, Max));
            Changed();
          }),
      Max(layout.RangeMax,
          [this](const int& v) {
            Max.store(v);
            if (Min > v) Min.store(v);
            Position.store(std::clamp<int>(Position, Min, Max));
            Changed();
          }),
      Position(layout.RangeMin, [this](const int& v) {
        Position.store(std::clamp<int>(v, Min, Max));
        Changed();
      }) {}

TForm::TForm(TComponent* AOwner)
    : TComponent(AOwner), Caption(std::string(), [this](const std::string& v) {
        Caption.store(v);
        if (NativeHandle != nullptr) backend::FormChanged(*this);
      }) {}

TForm::~TForm() {
  if (NativeHandle != nullptr) backend::DestroyFormWindow(*this);
}

void TForm::Close() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  if (handlersRunning_ > 0) {
    closePending_ = true;
  } else if (NativeHandle != nullptr) {
    backend::CloseFormWindow(*this);
  }
}

void TForm::DropFiles(const std::vector<std::string>& FileNames) {
  if (FileNames.empty() || !OnDropFiles) return;
  RunHandler([&] { OnDropFiles(this, FileNames); });
}

void TForm::RunHandler(const std::function<void()>& handler) {
  ++handlersRunning_;
  struct Done {
    TForm& form;
    ~Done() {
      if (--form.handlersRunning_ == 0 && form.closePending_ && form.NativeHandle != nullptr) {
        form.closePending_ = false;
        backend::CloseFormWindow(form);
      }
    }
  } done{*this};
  handler();
}

void TForm::LoadLayout(const FormLayout& layout) {
  layout_ = layout;
  Name = layout.Name;
  Caption.store(layout.Caption);
  controls_.clear();
  for (const ControlLayout& control : layout_.Controls) {
    switch (control.Kind) {
      case ControlKind::Label:
        controls_.push_back(std::make_unique<TLabel>(*this, control));
        break;
      case ControlKind::Button:
        controls_.push_back(std::make_unique<TButton>(*this, control));
        break;
      case ControlKind::ProgressBar:
        controls_.push_back(std::make_unique<TProgressBar>(*this, control));
        break;
    }
  }
}

std::vector<TControl*> InTabOrder(const TForm& form) {
  std::vector<TControl*> controls;
  for (const auto& control : form.Controls()) controls.push_back(control.get());
  const auto rank = [](const TControl* control) {
    return control->Layout.TabOrder < 0 ? std::numeric_limits<int>::max() : control->Layout.TabOrder;
  };
  std::stable_sort(controls.begin(), controls.end(),
                   [&](const TControl* a, const TControl* b) { return rank(a) < rank(b); });
  return controls;
}

}  // namespace vcl
