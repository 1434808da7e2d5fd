#include <sys/mman.h>

#include <cstdint>

#include "platform/memory.h"

namespace vcl {

// Transparent huge pages, where the system leaves them to the program's
// advice: the whole 2 MiB pages inside the block (a block from the heap
// need not start on one).
void AdviseLargeBlock(void* block, std::size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + size) & ~(kHugePage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

}  // namespace vcl
