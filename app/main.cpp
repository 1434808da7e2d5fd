/*
 * Creates the main window and runs its events; a vcl::Exception from either is shown, and 0
 * returned.
 */
#include "app/Unit1.h"
#include "platform/window/application.h"

int ProgramMain() {
  try {
    vcl::Application->Initialize();
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
  } catch (vcl::Exception& exception) {
    vcl::Application->ShowException(&exception);
  }
  return 0;
}
