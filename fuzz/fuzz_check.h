#pragma once

#include <cstdio>
#include <cstdlib>

// A property every input must keep. A broken one ends the run with the
// property's text, which libFuzzer records as a finding with its input.
#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (0)
