// Large blocks of memory straight from the system, and the allocator of the
// drawing's large arrays built on them. One implementation per platform
// (posix/allocation.cpp, windows/allocation.cpp).
#pragma once

#include <cstddef>
#include <new>

/// A hint that the `bytes` at `block` (part of a large allocation) are about
/// to be filled: where the system has huge pages, the block is asked to be
/// backed by them, which makes touching fresh memory several times cheaper.
/// Only a hint: nothing changes in the block's content.
void AdviseLargeBlock(void* block, size_t bytes);

/// Memory for a large array straight from the system, where that is cheaper
/// to fill than memory from the heap: on Linux aligned to huge pages and
/// advised as AdviseLargeBlock does, so that every page of it can be a huge
/// one. Null when there is no memory. Freed only by FreeLargeBlock with the
/// same size.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block, size_t bytes);

/// The allocator of the drawing's large arrays: blocks of a megabyte or more
/// come from AllocateLargeBlock, smaller ones from the heap. Stateless; all
/// instances are equal.
template <class T>
struct LargeBlockAllocator {
  using value_type = T;
  static constexpr size_t kLargeBytes = size_t{1} << 20;

  LargeBlockAllocator() = default;
  template <class U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargeBytes) return static_cast<T*>(::operator new(bytes));
    void* block = AllocateLargeBlock(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes < kLargeBytes) {
      ::operator delete(p);
    } else {
      FreeLargeBlock(p, bytes);
    }
  }
  template <class U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};
