#pragma once

// The name an entry's file is given, from its index record.

#include <optional>
#include <string>

#include "archive/archive_format.h"

namespace archive {

// The record's name as text: at most 12 bytes, up to the first NUL, decoded
// from code page 932 to UTF-8; nullopt when the system's converter fails.
std::optional<std::string> EntryName(const IndexEntry& record);

}  // namespace archive
