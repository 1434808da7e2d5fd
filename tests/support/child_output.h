#pragma once

// Test-only: what a child process wrote into a pipe, and how it ended.

#include <sys/types.h>

#include <string>

namespace fixture {

struct ChildOutput {
  std::string text;  // everything written into the pipe
  int status = 0;    // as waitpid gives it
};

// Reads the pipe's read end `readFd` to its end, closes it, then waits for
// `child`. Reading first keeps a child that writes more than a pipe holds
// from waiting on its parent for ever; the parent must have closed its
// copy of the write end before.
ChildOutput ReadToEndThenWait(int readFd, pid_t child);

}  // namespace fixture
