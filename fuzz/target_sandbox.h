#pragma once

#include <cstdint>

#include "fuzz/conversion_sandbox.h"

namespace sandbox {

// Room for every output an input of a few kilobytes can fill with its own
// bytes (a stream yields at most 9 bytes per byte, a code 2). A hostile
// header may declare up to 4 GiB more, of zeros, which the program rightly
// streams to disk; past this cap the disk is full for the target, and the
// program's own outcome for a full disk follows. Declared sizes are not
// shaped away: the streaming of large zero tails and the full-disk path are
// fuzzed as they are.
constexpr std::uint64_t kTargetFileSizeCap = 1 << 20;

// The one sandbox of a fuzz target's process, made on its first input.
inline ConversionSandbox& TargetSandbox() {
  static ConversionSandbox box;
  static const bool capped = (CapFileSize(kTargetFileSizeCap), true);
  (void)capped;
  return box;
}

}  // namespace sandbox
