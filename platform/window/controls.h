#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/form_layout.h"
#include "platform/window/property.h"

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
// Asked before a form closes; setting CanClose to false keeps it open.
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
// Files the user dropped on a form, as full paths, in the order given.
using TDropFilesEvent = std::function<void(TObject* Sender, const std::vector<std::string>& FileNames)>;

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

  // Gives the control the keyboard focus. A disabled control cannot take
  // it: that raises an Exception, as in the class library.
  void SetFocus();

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

  TCloseQueryEvent OnCloseQuery;
  // Set before the window is created: only then does it take drops.
  TDropFilesEvent OnDropFiles;

  // Closes the form, as its close box does, unless OnCloseQuery refuses. A
  // handler of the form's (a button's click, a drop) may be running, with
  // events processed in between: the window then closes once it has
  // returned, so that no handler outlives its window.
  void Close();

  // Files dropped on the window, delivered by the backend; nothing happens
  // for an empty list or without OnDropFiles.
  void DropFiles(const std::vector<std::string>& FileNames);

  // Runs one of the form's handlers, keeping a close asked for meanwhile
  // until it has returned.
  void RunHandler(const std::function<void()>& handler);

  // Owned by the backend; shared code never looks inside.
  void* NativeHandle = nullptr;

 private:
  int handlersRunning_ = 0;
  bool closePending_ = false;
  FormLayout layout_;
  std::vector<std::unique_ptr<TControl>> controls_;
};

// The form's controls in the order the keyboard's Tab moves through them:
// the tab stops by their TabOrder, then the controls that are none, each
// group in the layout's order. Backends create their native controls in
// this order, as both systems move the focus in creation order.
std::vector<TControl*> InTabOrder(const TForm& form);

}  // namespace vcl
