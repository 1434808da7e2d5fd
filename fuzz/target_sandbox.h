#pragma once

#include <cstdint>

#include "tests/support/conversion_sandbox.h"

namespace sandbox {

// Room for every output that an input of at most 4096 bytes (the fuzzers'
// -max_len) can fill with its own bytes: a stream yields at most 9 bytes per
// byte, a sound code 2. A hostile header may declare up to 4 GiB more, of
// zeros, which the program rightly streams to disk; past this cap the disk
// is full for the target, and the program's own outcome for a full disk
// follows. Declared sizes are not shaped away, so the streaming of zero
// tails and the full-disk path are fuzzed as they are.
constexpr std::uint64_t kTargetFileSizeCap = 64 * 1024;

// The one sandbox of a fuzz target's process, made on its first input.
inline ConversionSandbox& TargetSandbox() {
  static ConversionSandbox box;
  static const bool capped = (CapFileSize(kTargetFileSizeCap), true);
  (void)capped;
  return box;
}

}  // namespace sandbox
