#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

// Writes min(count, byteSize / 2) 16-bit samples, little-endian, to
// `samples`: SampleTable's value for each code of `codes`. Takes the
// fastest path the processor has, chosen once.
void ExpandSamples(const std::uint8_t* codes, std::uint8_t* samples, std::size_t count, std::size_t byteSize);

// The paths, for tests and benchmarks to call each one directly. Scalar runs
// everywhere; AVX2 where the processor has it.
enum class SamplePath { kScalar, kAvx2 };
constexpr SamplePath kSamplePaths[] = {SamplePath::kScalar, SamplePath::kAvx2};
const char* SamplePathName(SamplePath path);
bool ProcessorHas(SamplePath path);
// ExpandSamples through `path`, which the processor must have.
void ExpandSamplesWith(SamplePath path, const std::uint8_t* codes, std::uint8_t* samples, std::size_t count,
                       std::size_t byteSize);

}  // namespace archive
