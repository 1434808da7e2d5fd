#pragma once

#include <cstdint>
#include <vector>

namespace fixture {

// What every fixture is made of: a file's or an entry's bytes.
using Bytes = std::vector<std::uint8_t>;

}  // namespace fixture
