// Blocks of one size for many threads, with no header and no rounding but to
// 8 bytes: cut one after the other from slabs made as they are needed, and
// given back to the system only all at once, when the arena is destroyed.
// For what a run makes per node (an agent's body frame, its mailbox's cold
// part), millions of small blocks: from the general allocator each would
// carry a chunk header and its rounding, and the allocator's own slack
// beside them.
//
// A block given back (torna) goes to the giving thread's own list of free
// blocks of the arena, which that thread's next reserva() takes first: what
// the arena holds is bounded by the most blocks in use at once, plus what
// each thread holds free. A slab is 4,096 blocks; the system gives its
// pages as they are first written, so a slab half used holds the pages of
// its half. The first slab comes from the general allocator; the later
// ones, of an arena that holds a large network's blocks, are cut one after
// the other from regions of kMidaRegio on large pages (pagines_grans.h),
// where the blocks of millions of agents, read at random, do not each miss
// the translation cache.
//
// Each thread takes its blocks from a run of kBlocsPerTros of its own, cut
// from the newest slab with one atomic add: the blocks one thread asks for
// lie together, so that objects of agents that run on different workers
// share no cache line (a frame written at every hop beside another
// worker's would bounce between them), and a block costs one atomic add in
// kBlocsPerTros. A thread's run left unfinished is not used by another:
// at most kBlocsPerTros - 1 blocks a thread an arena go unused.
//
// Thread safety: reserva() from any thread, lock-free but when a slab runs
// out, when the thread that finds it so makes the next one under mutex_
// (the others that found it so wait for that lock, then take from the new
// slab). Each thread's current runs and free lists are its own
// (thread_local: those of the last kTrossosPerFil arenas it took from or
// gave back to; the free blocks of an arena whose place another takes are
// left unused until it goes). torna() from any thread. The destructor: the
// owner, once no block is in use.
//
// Invariants:
//  1. actual_ is null or the newest slab, published (release) after its
//     header and mida_ were written; every slab is in the chain from
//     actual_ (each names the one before it), which only mutex_'s holder
//     extends and the destructor frees.
//  2. A slab's `usats` counts the blocks taken from it in runs, one
//     fetch_add of kBlocsPerTros a run; the run that starts at index k <
//     kBlocsPerLlesca is given to that caller alone. Counts past the end
//     are only ever compared, never used.
//  3. mida_ is written once, by the first reserva(), under mutex_ before
//     the first slab is published, and never after.
//  4. id_ is this arena's alone among every arena the process makes, so a
//     thread's slot holds a run of this arena only if it names id_ (a slot
//     left by an arena since destroyed names an id no arena has).
//  5. Every slab but the first (the one with no slab before it) lies in a
//     region of the chain from regio_, which only mutex_'s holder extends
//     and the destructor frees, after the slabs.
#ifndef BASE_ARENA_BLOCS_H_
#define BASE_ARENA_BLOCS_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/pagines_grans.h"
#include "base/sincronitzacio.h"

namespace base {

class arena_blocs {
 public:
  // Blocks of a slab, and the alignment of every block.
  static constexpr std::size_t kBlocsPerLlesca = 4096;
  static constexpr std::size_t kAlineacio = 8;
  // Blocks of a thread's run, and the arenas whose runs a thread keeps at
  // once.
  static constexpr std::size_t kBlocsPerTros = 32;
  static constexpr std::size_t kTrossosPerFil = 4;
  static_assert(kBlocsPerLlesca % kBlocsPerTros == 0);
  // The regions the slabs after the first are cut from (Invariant 5).
  static constexpr std::size_t kMidaRegio = std::size_t{16} << 20;

  arena_blocs();
  // REQUIRES: no block is in use (whatever was built in one is destroyed).
  ~arena_blocs();

  arena_blocs(const arena_blocs&) = delete;
  arena_blocs& operator=(const arena_blocs&) = delete;

  // A block of at least `mida` bytes, aligned to kAlineacio, that no other
  // call returns. The first call fixes the block's size (mida rounded up to
  // kAlineacio); a later call asking for more throws std::bad_alloc, as a
  // slab the system refuses does.
  // REQUIRES: mida > 0; what the block holds needs no alignment beyond
  // kAlineacio.
  void* reserva(std::size_t mida);

  // Gives back `bloc`, which a reserva() of this arena returned and whose
  // object is destroyed, for this thread's next reserva() to return again.
  // REQUIRES: the block is not in use nor given back already.
  void torna(void* bloc) noexcept;

  // The size every block has, 0 before the first reserva(). Any thread.
  std::size_t mida_bloc() const {
    const llesca* l = actual_.load(std::memory_order_acquire);
    return l == nullptr ? 0 : mida_;
  }

  // Slabs made so far. Any thread.
  std::size_t llesques() const {
    return num_llesques_.load(std::memory_order_relaxed);
  }

 private:
  struct llesca {
    llesca* anterior;
    std::atomic<std::size_t> usats;  // Invariant 2.
  };
  // Invariant 5: `mida` bytes, of which the first `usats` are cut.
  struct regio {
    regio* anterior;
    std::size_t mida;
    std::size_t usats;
  };
  // The blocks start past the slab's header, the slabs past the region's,
  // at kAlineacio.
  static constexpr std::size_t kCap = arrodoneix(sizeof(llesca), kAlineacio);
  static constexpr std::size_t kCapRegio =
      arrodoneix(sizeof(regio), kAlineacio);

  // A run of kBlocsPerTros blocks of at least `mida` for the caller.
  std::byte* tros(std::size_t mida);
  // Makes the next slab, of blocks of `mida` when it is the first, when
  // `plena` is still the newest, and returns the run the caller gets: the
  // first of the slab it made, or nullptr to try the newest again.
  std::byte* llesca_nova(llesca* plena, std::size_t mida) EXCLUDES(mutex_);
  // `bytes` for a slab after the first, from the newest region or a new one.
  void* de_regio(std::size_t bytes) REQUIRES(mutex_);

  // Invariant 4.
  const std::uint64_t id_;

  // Invariant 1.
  std::atomic<llesca*> actual_{nullptr};
  std::atomic<std::size_t> num_llesques_{0};
  // Invariant 3: constant once actual_ is not null.
  std::size_t mida_ = 0;
  base::mutex mutex_;
  regio* regio_ GUARDED_BY(mutex_) = nullptr;  // Invariant 5: the newest
};

}  // namespace base

#endif  // BASE_ARENA_BLOCS_H_
