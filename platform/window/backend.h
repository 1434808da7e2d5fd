#pragma once

// The seam between the shared code of platform/window/ and a window backend, both
// ways. Calls down: what the shared code asks of a backend, only OS calls;
// the shared code has already validated every value and keeps the state.
// Events up: what a backend reports of the user, which the shared code
// checks and turns into the program's handlers. One backend per folder
// (headless/, fltk/, win32/), chosen at link time. Beneath it lie only the
// values it carries (backend_types.h); the backends and the tests' scripted
// user include it.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/backend_types.h"

namespace vcl {
class TButton;
class TControl;
class TForm;
}  // namespace vcl

namespace vcl::backend {

void Initialize();

// Creates the native window and its controls from form.Layout() and the
// controls' current state, and shows it.
void CreateFormWindow(TForm& form);
void DestroyFormWindow(TForm& form);

// A caption, Enabled, Min, Max or Position of a control (or the form's
// caption) has changed; the backend shows the new state.
void ControlChanged(TControl& control);
void FormChanged(TForm& form);

// The control, enabled, takes the keyboard focus.
void FocusControl(TControl& control);

// The form's window closes (the shared code has asked OnCloseQuery and
// waited for the running handlers); for the main form RunMessageLoop ends.
void CloseFormWindow(TForm& form);

// The pointer over all of the program's windows, crDefault or crHourGlass.
void CursorChanged(TCursor cursor);

// Runs until the main form's window is closed.
void RunMessageLoop(TForm& mainForm);

// Runs the events queued now, then returns.
void ProcessMessages();

struct OpenDialogRequest {
  std::vector<FileFilter> Filters;
  std::size_t SelectedFilter;  // zero-based, always a valid index
  std::string InitialDir;      // empty: the dialog's default folder
  bool HideReadOnly, PathMustExist, FileMustExist, EnableSizing;
  // The shared code's rule for a choice, asked of each one: a dialog that
  // can stay open stays on a choice refused, and a backend hands back only
  // a path accepted.
  std::function<bool(const std::string& path)> Accepts;
};

// True with the chosen file's full path when the user picked one that
// request.Accepts.
bool ExecuteOpenDialog(const OpenDialogRequest& request, std::string& fileName);

enum class BoxKind { Message, Error };
void ShowMessageBox(BoxKind kind, const std::string& caption, const std::string& text);

// The system's exclamation sound.
void Beep();

// The process is about to end with this status (the program's failure
// step); the process ends when this returns.
void ProcessEnding(int status);

}  // namespace vcl::backend

// Events up: a backend calls these from its event handling; they may run the
// program's handlers, and those may process events again in turn.
namespace vcl::events {

// The user pressed the button (a click, Space or Enter). A disabled button
// ignores it, whatever the native widget did.
void ButtonPressed(TButton& button);

// The user asked the form's window to close (its close box, Alt+F4, the
// window manager). The form decides, and closes once its handlers return.
void CloseRequested(TForm& form);

// The user dropped files on the form's window, as full paths.
void FilesDropped(TForm& form, const std::vector<std::string>& paths);

}  // namespace vcl::events
