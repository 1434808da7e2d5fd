#pragma once

#include <cstdint>

namespace archive {

// The signed 16-bit sample for each 8-bit code of a sound entry.
extern const std::int16_t SampleTable[256];

}  // namespace archive
