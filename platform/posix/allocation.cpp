// Large blocks on POSIX systems: mapped whole, aligned to huge pages and
// advised to be backed by them.
#include "platform/allocation.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

void AdviseLargeBlock(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Advice is given for whole pages: those the block touches. A large block has its
  // own mapping, so the first page, shared with the allocator's header, is ours too; the
  // system then backs every aligned huge page of the mapping, the first one included.
  const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = start & ~(pageSize - 1);
  const uintptr_t last = (start + bytes + pageSize - 1) & ~(pageSize - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

void* AllocateLargeBlock(size_t bytes) {
  // Whole huge pages: a part of one at the end would be backed by small pages, each
  // costing a fault. Untouched memory costs nothing.
  constexpr size_t kHugePage = size_t{1} << 21;
  const size_t used = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  if (used < bytes || used > static_cast<size_t>(-1) - kHugePage) return nullptr;
  // Map a huge page more than needed, then give back what lies outside the aligned part.
  const size_t span = used + kHugePage;
  void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(mapped);
  const uintptr_t aligned = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  if (aligned > start) munmap(mapped, aligned - start);
  const uintptr_t tail = aligned + used;
  if (start + span > tail) munmap(reinterpret_cast<void*>(tail), start + span - tail);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), used, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, size_t bytes) {
  if (block == nullptr) return;
  constexpr size_t kHugePage = size_t{1} << 21;
  munmap(block, (bytes + kHugePage - 1) & ~(kHugePage - 1));
}
