#pragma once

#include "tests/support/bytes.h"

namespace fixture {

// A stream that the decoder expands back to `data`, made fast enough for
// benchmark inputs of many megabytes: greedy matches found through hash
// chains over the last 4096 bytes, literals where none of 3 bytes exists.
// It never refers to ring positions that the data has not yet written,
// which the small fixtures' LzssEncode (archive_builder.h) does on purpose.
Bytes FastLzssEncode(const Bytes& data);

}  // namespace fixture
