#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/form_layout.h"
#include "platform/property.h"

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner) : Owner(AOwner) {}
  TComponent* const Owner;
  std::string Name;
};

class TForm;

// What every control has. The shared code keeps the state; the backend keeps
// a native twin in NativeHandle and is told of every change.
class TControl : public TComponent {
 public:
  TControl(TForm& parent, const ControlLayout& layout);

  TForm& Parent;
  const ControlLayout Layout;
  Property<std::string> Caption;
  Property<bool> Enabled;

  // Owned by the backend; shared code never looks inside.
  void* NativeHandle = nullptr;

 protected:
  void Changed();
};

class TLabel : public TControl {
 public:
  using TControl::TControl;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  TNotifyEvent OnClick;

  // A user's click, delivered by the backend. A disabled button ignores it,
  // whatever the backend's widget did.
  void Click();
};

class TProgressBar : public TControl {
 public:
  TProgressBar(TForm& parent, const ControlLayout& layout);

  // Position is kept inside [Min, Max]; lowering Max pulls Position down.
  Property<int> Min;
  Property<int> Max;
  Property<int> Position;
};

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Creates the controls the layout describes, in its order.
  void LoadLayout(const FormLayout& layout);

  // The control of that name, of that kind, or nullptr.
  template <typename T>
  T* FindControl(const std::string& name) const {
    for (const auto& control : controls_) {
      if (control->Name == name) return dynamic_cast<T*>(control.get());
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }

  const FormLayout& Layout() const { return layout_; }
  Property<std::string> Caption;

  // Owned by the backend; shared code never looks inside.
  void* NativeHandle = nullptr;

 private:
  FormLayout layout_;
  std::vector<std::unique_ptr<TControl>> controls_;
};

// The form's controls in the order the keyboard's Tab moves through them:
// the tab stops by their TabOrder, then the controls that are none, each
// group in the layout's order. Backends create their native controls in
// this order, as both systems move the focus in creation order.
std::vector<TControl*> InTabOrder(const TForm& form);

}  // namespace vcl
