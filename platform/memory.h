#pragma once

#include <cstddef>

namespace vcl {

// Tells the system that a large block is about to be filled in one go, so
// that it backs the block with its largest pages where it can: a 32 MiB
// entry then costs a few page faults instead of one per 4 KiB page, and the
// cost per byte of reading an entry no longer grows with the entry's size.
// Only a hint: the block's bytes and the program's outcome are the same
// whatever the system does with it.
void AdviseLargeBlock(void* block, std::size_t size);

}  // namespace vcl
