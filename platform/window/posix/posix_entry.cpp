#include <csignal>

#include "platform/window/application.h"

// The process entry on Linux hands over to the program's own entry. A write
// beyond the file-size limit (ulimit -f) then fails like a full disk, and
// the program's own write-error step runs, instead of the kernel ending the
// process with SIGXFSZ and leaving the partial file. A trace to a pipe
// whose reader has gone fails the same quiet way, instead of SIGPIPE ending
// the process before the user has seen its end message.
int main() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  return ProgramMain();
}
