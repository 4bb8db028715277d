// Large blocks on Windows: virtual memory of their own.

#include "platform/allocation.h"

#include <windows.h>

// Large pages need a privilege few users hold; the hint is not taken.
void AdviseLargeBlock(void*, size_t) {}

// Committed pages are backed on first touch, like the heap's; a block of its own
// goes back to the system as soon as it is freed.
void* AllocateLargeBlock(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeLargeBlock(void* block, size_t) {
  if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
}
