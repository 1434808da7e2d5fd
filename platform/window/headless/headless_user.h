#pragma once

// The person in front of the headless backend's window, which no one sees:
// whoever links the backend installs one (a scripted user that tests start
// as a process, a harness that runs the program inside its own). The
// backend knows no program and no captions; the user acts through the
// events a real backend raises (platform/window/backend.h), and sees what a person
// would: the window once it is up, each round of event processing, the open
// dialog, each message box, the end of the process.

#include <string>

#include "platform/window/backend.h"

namespace vcl::headless {

class User {
 public:
  virtual ~User() = default;

  // The main window is up; the message loop runs until this returns or the
  // form is closed.
  virtual void WindowShown(TForm& form) = 0;

  // The program runs its pending events: what the user does meanwhile
  // happens here.
  virtual void EventsProcessed() {}

  // The open dialog: true with the path of the file the user picks.
  virtual bool PickFile(const backend::OpenDialogRequest& request, std::string& fileName) = 0;

  // A message box; it is closed when this returns.
  virtual void MessageShown(const std::string& text) { (void)text; }

  // The program ends the process with this status; a harness may leave by
  // an exception instead, back to its own code.
  virtual void ProcessEnding(int status) { (void)status; }
};

// The user of the window; nullptr, the default, cancels every dialog and
// does nothing else.
void SetUser(User* user);

}  // namespace vcl::headless
