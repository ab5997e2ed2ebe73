// Replaces the program's operator new and delete to count the heap bytes in
// use. It must be compiled into each benchmark executable (not a static
// library, whose object the linker may leave out).
#include "bench/heap_viu.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> g_heap_viu{0};
}  // namespace

long long bench::heap_viu() { return g_heap_viu.load(); }

// GCC sees free() given a pointer from operator new once these are inlined
// into a caller; here that is the point, they are the pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  g_heap_viu.fetch_add(static_cast<long long>(malloc_usable_size(p)),
                       std::memory_order_relaxed);
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_heap_viu.fetch_sub(static_cast<long long>(malloc_usable_size(p)),
                       std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// The aligned forms too: a node (its mailbox's members are cache-line
// aligned) is allocated through them.
void* operator new(std::size_t n, std::align_val_t a) {
  const auto al = static_cast<std::size_t>(a);
  void* p = std::aligned_alloc(al, (n + al - 1) / al * al);
  if (p == nullptr) throw std::bad_alloc();
  g_heap_viu.fetch_add(static_cast<long long>(malloc_usable_size(p)),
                       std::memory_order_relaxed);
  return p;
}
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  operator delete(p);
}
