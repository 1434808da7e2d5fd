#include "platform/memory.h"

namespace vcl {

// Windows gives large pages only to programs that hold a privilege users
// are not granted by default; the block keeps the usual pages.
void AdviseLargeBlock(void*, std::size_t) {}

}  // namespace vcl
