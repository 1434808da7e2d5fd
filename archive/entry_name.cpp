#include "archive/entry_name.h"

#include <cstddef>

#include "platform/system/text.h"

namespace archive {

std::optional<std::string> EntryName(const IndexEntry& record) {
  // A 12-byte name has no NUL; it still ends after its twelfth byte.
  std::size_t length = 0;
  while (length < IndexEntry::kNameSize && record.name[length] != 0) ++length;
  return vcl::DecodeShiftJis(record.name, length);
}

}  // namespace archive
