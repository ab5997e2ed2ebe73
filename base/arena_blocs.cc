#include "base/arena_blocs.h"

#include <new>

namespace base {
namespace {

std::byte* blocs_de(void* llesca, std::size_t cap) {
  return static_cast<std::byte*>(llesca) + cap;
}

}  // namespace

arena_blocs::~arena_blocs() {
  // Invariant 1: every slab is in the chain from the newest.
  for (llesca* l = actual_.load(std::memory_order_acquire); l != nullptr;) {
    llesca* anterior = l->anterior;
    l->~llesca();
    ::operator delete(l);
    l = anterior;
  }
}

void* arena_blocs::reserva(std::size_t mida) {
  for (;;) {
    llesca* l = actual_.load(std::memory_order_acquire);
    if (l == nullptr) {
      if (void* b = llesca_nova(nullptr, mida)) return b;
      continue;
    }
    // Invariant 3: mida_ was written before the slab was published.
    if (mida > mida_) throw std::bad_alloc();
    // Invariant 2: this index is the caller's alone.
    const std::size_t k = l->usats.fetch_add(1, std::memory_order_relaxed);
    if (k < kBlocsPerLlesca) return blocs_de(l, kCap) + k * mida_;
    if (void* b = llesca_nova(l, mida)) return b;
  }
}

void* arena_blocs::llesca_nova(llesca* plena, std::size_t mida) {
  base::bloqueig bl(mutex_);
  // Another thread made the next slab while this one waited: take from it.
  if (actual_.load(std::memory_order_relaxed) != plena) return nullptr;
  if (plena == nullptr) {
    mida_ = (mida + kAlineacio - 1) / kAlineacio * kAlineacio;  // Invariant 3
  } else if (mida > mida_) {
    throw std::bad_alloc();
  }
  void* memoria = ::operator new(kCap + kBlocsPerLlesca * mida_);  // may throw
  // Invariant 2: block 0 goes to this caller.
  llesca* l = new (memoria) llesca{plena, {1}};
  num_llesques_.fetch_add(1, std::memory_order_relaxed);
  actual_.store(l, std::memory_order_release);  // Invariant 1
  return blocs_de(l, kCap);
}

}  // namespace base
