/*
 * Collects a child's output to end of file, then reaps it; EINTR repeats either call, while
 * another read error keeps the text gathered so far.
 */
#include "tests/support/child_output.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace fixture {

ChildOutput ReadToEndThenWait(int readFd, pid_t child) {
  ChildOutput output;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(readFd, buffer, sizeof buffer);
    if (n > 0) {
      output.text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(readFd);
  while (waitpid(child, &output.status, 0) < 0 && errno == EINTR) {
  }
  return output;
}

}  // namespace fixture
