#pragma once

// What the platform layer asks of a window backend: only OS calls; the shared
// code in platform/ has already validated every value and keeps the state.
// One implementation per folder (scripted/, fltk/, win32/), chosen at link
// time. Only platform/ includes this.

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/dialogs.h"
#include "platform/screen.h"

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
};

// True with the chosen file's full path when the user picked one.
bool ExecuteOpenDialog(const OpenDialogRequest& request, std::string& fileName);

enum class BoxKind { Message, Error };
void ShowMessageBox(BoxKind kind, const std::string& caption, const std::string& text);

// The system's exclamation sound.
void Beep();

}  // namespace vcl::backend
