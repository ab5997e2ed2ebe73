#include "base/arena_blocs.h"

#include <algorithm>
#include <new>

namespace base {
namespace {

std::byte* blocs_de(void* llesca, std::size_t cap) {
  return static_cast<std::byte*>(llesca) + cap;
}

// Invariant 4: ids are never given twice (64 bits do not wrap).
std::atomic<std::uint64_t> seguent_id{1};

// A block given back, on its thread's list: its first word names the next.
struct bloc_lliure {
  bloc_lliure* seguent;
};

// A thread's current run of one arena, the next block and how many are
// left, and the blocks it gave back. id 0 names no arena.
struct tros_fil {
  std::uint64_t arena = 0;
  std::byte* seguent = nullptr;
  std::size_t queden = 0;
  bloc_lliure* lliures = nullptr;
};
thread_local tros_fil trossos[arena_blocs::kTrossosPerFil];
// The slot a thread's next new run goes to when no slot is empty.
thread_local std::size_t proper_reemplacat = 0;

// This thread's slot for arena `id`: the one that holds its run, else an
// empty one, else the next in turn.
tros_fil& tros_de(std::uint64_t id) {
  tros_fil* buit = nullptr;
  for (tros_fil& t : trossos) {
    if (t.arena == id) return t;
    if (buit == nullptr && t.queden == 0 && t.lliures == nullptr) buit = &t;
  }
  if (buit != nullptr) return *buit;
  proper_reemplacat = (proper_reemplacat + 1) % arena_blocs::kTrossosPerFil;
  return trossos[proper_reemplacat];
}

}  // namespace

arena_blocs::arena_blocs()
    : id_(seguent_id.fetch_add(1, std::memory_order_relaxed)) {}

arena_blocs::~arena_blocs() {
  // Invariant 1: every slab is in the chain from the newest; Invariant 5:
  // only the first is a block of its own.
  for (llesca* l = actual_.load(std::memory_order_acquire); l != nullptr;) {
    llesca* anterior = l->anterior;
    l->~llesca();
    if (anterior == nullptr) ::operator delete(l);
    l = anterior;
  }
  base::bloqueig bl(mutex_);
  for (regio* r = regio_; r != nullptr;) {
    regio* anterior = r->anterior;
    const std::size_t mida = r->mida;
    r->~regio();
    allibera_gran(r, mida, alignof(regio));
    r = anterior;
  }
}

void* arena_blocs::de_regio(std::size_t bytes) {
  if (regio_ == nullptr || regio_->mida - regio_->usats < bytes) {
    const std::size_t mida = std::max(kMidaRegio, kCapRegio + bytes);
    void* m = reserva_gran(mida, alignof(regio), false);  // may throw
    regio_ = new (m) regio{regio_, mida, kCapRegio};
  }
  void* l = reinterpret_cast<std::byte*>(regio_) + regio_->usats;
  regio_->usats += arrodoneix(bytes, kAlineacio);
  return l;
}

void* arena_blocs::reserva(std::size_t mida) {
  tros_fil& t = tros_de(id_);
  if (t.arena == id_ && t.lliures != nullptr) {
    // Invariant 3: a block given back came after mida_ was written.
    if (mida > mida_) throw std::bad_alloc();
    bloc_lliure* b = t.lliures;
    t.lliures = b->seguent;
    b->~bloc_lliure();
    return b;
  }
  if (t.arena == id_ && t.queden > 0) {
    // Invariant 3: this thread's run came after mida_ was written.
    if (mida > mida_) throw std::bad_alloc();
    std::byte* b = t.seguent;
    t.seguent += mida_;
    --t.queden;
    return b;
  }
  std::byte* b = tros(mida);
  t = {id_, b + mida_, kBlocsPerTros - 1};
  return b;
}

void arena_blocs::torna(void* bloc) noexcept {
  static_assert(sizeof(bloc_lliure) <= kAlineacio &&
                alignof(bloc_lliure) <= kAlineacio);
  tros_fil& t = tros_de(id_);
  if (t.arena != id_) t = {id_, nullptr, 0, nullptr};
  t.lliures = new (bloc) bloc_lliure{t.lliures};
}

std::byte* arena_blocs::tros(std::size_t mida) {
  for (;;) {
    llesca* l = actual_.load(std::memory_order_acquire);
    if (l == nullptr) {
      if (std::byte* b = llesca_nova(nullptr, mida)) return b;
      continue;
    }
    // Invariant 3: mida_ was written before the slab was published.
    if (mida > mida_) throw std::bad_alloc();
    // Invariant 2: this run is the caller's alone.
    const std::size_t k =
        l->usats.fetch_add(kBlocsPerTros, std::memory_order_relaxed);
    if (k < kBlocsPerLlesca) return blocs_de(l, kCap) + k * mida_;
    if (std::byte* b = llesca_nova(l, mida)) return b;
  }
}

std::byte* arena_blocs::llesca_nova(llesca* plena, std::size_t mida) {
  base::bloqueig bl(mutex_);
  // Another thread made the next slab while this one waited: take from it.
  if (actual_.load(std::memory_order_relaxed) != plena) return nullptr;
  // A later slab's blocks are mida_'s: tros() refused a larger mida.
  if (plena == nullptr)
    mida_ = arrodoneix(mida, kAlineacio);  // Invariant 3
  // Invariant 5. Either may throw.
  const std::size_t bytes = kCap + kBlocsPerLlesca * mida_;
  void* memoria = plena == nullptr ? ::operator new(bytes) : de_regio(bytes);
  // Invariant 2: the first run goes to this caller.
  llesca* l = new (memoria) llesca{plena, {kBlocsPerTros}};
  num_llesques_.fetch_add(1, std::memory_order_relaxed);
  actual_.store(l, std::memory_order_release);  // Invariant 1
  return blocs_de(l, kCap);
}

}  // namespace base
