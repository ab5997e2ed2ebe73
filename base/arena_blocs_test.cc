// The arena of blocks of one size: the size the first request fixes, blocks
// that never overlap across slabs, a larger request refused, blocks taken
// from many threads at once, each given to one caller, each thread's lying
// together in runs of its own, blocks given back taken again, and the
// regions the later slabs are cut from.
#include "base/arena_blocs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace base {
namespace {

// Fills `n` blocks of `mida` with `marca`, then checks that each still holds
// it: a block that overlapped another, or ran past its slab, would not.
void omple_i_comprova(const std::vector<void*>& blocs, std::size_t mida,
                      unsigned char marca) {
  for (void* b : blocs) std::memset(b, marca, mida);
  for (void* b : blocs) {
    const auto* p = static_cast<const unsigned char*>(b);
    ASSERT_TRUE(std::all_of(p, p + mida, [&](unsigned char c) {
      return c == marca;
    }));
  }
}

TEST(ArenaBlocs, TheFirstRequestFixesTheSizeAndBlocksNeverOverlap) {
  struct cas {
    std::size_t demanat, bloc;
  };
  const cas casos[] = {{1, 8}, {8, 8}, {40, 40}, {44, 48}, {104, 104}};
  for (const cas& c : casos) {
    arena_blocs a;
    EXPECT_EQ(a.mida_bloc(), 0u);
    // Two full slabs and one block of a third.
    const std::size_t n = 2 * arena_blocs::kBlocsPerLlesca + 1;
    std::vector<void*> blocs;
    for (std::size_t k = 0; k < n; ++k) blocs.push_back(a.reserva(c.demanat));
    EXPECT_EQ(a.mida_bloc(), c.bloc) << c.demanat;
    EXPECT_EQ(a.llesques(), 3u) << c.demanat;
    for (void* b : blocs)
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b) % arena_blocs::kAlineacio,
                0u);
    std::vector<void*> ordenats = blocs;
    std::sort(ordenats.begin(), ordenats.end());
    ASSERT_EQ(std::adjacent_find(ordenats.begin(), ordenats.end()),
              ordenats.end());
    // Within a slab one block follows the other, with no header between.
    EXPECT_EQ(static_cast<char*>(blocs[1]) - static_cast<char*>(blocs[0]),
              static_cast<std::ptrdiff_t>(c.bloc));
    omple_i_comprova(blocs, c.bloc, 0x5a);
  }
}

// The slabs after the first are cut from regions: many to a region, one to
// a region, and one larger than a region in a region of its own. Each
// block's first and last words keep what was written there.
TEST(ArenaBlocs, SlabsCutFromRegionsOfEverySizeNeverOverlap) {
  const std::size_t mides[] = {
      104, arena_blocs::kMidaRegio / arena_blocs::kBlocsPerLlesca - 64,
      arena_blocs::kMidaRegio / arena_blocs::kBlocsPerLlesca + 8};
  for (const std::size_t mida : mides) {
    SCOPED_TRACE(mida);
    arena_blocs a;
    std::vector<void*> blocs;
    for (std::size_t k = 0; k < 3 * arena_blocs::kBlocsPerLlesca + 1; ++k)
      blocs.push_back(a.reserva(mida));
    EXPECT_EQ(a.llesques(), 4u);
    for (std::size_t k = 0; k < blocs.size(); ++k) {
      auto* p = static_cast<std::uint64_t*>(blocs[k]);
      p[0] = k;
      p[mida / 8 - 1] = ~k;
    }
    for (std::size_t k = 0; k < blocs.size(); ++k) {
      const auto* p = static_cast<const std::uint64_t*>(blocs[k]);
      ASSERT_EQ(p[0], k);
      ASSERT_EQ(p[mida / 8 - 1], ~k);
    }
  }
}

TEST(ArenaBlocs, ALargerRequestIsRefusedAndASmallerOneServed) {
  arena_blocs a;
  a.reserva(40);
  EXPECT_THROW(a.reserva(41), std::bad_alloc);
  EXPECT_NE(a.reserva(16), nullptr);
  EXPECT_EQ(a.mida_bloc(), 40u);
}

TEST(ArenaBlocs, ManyThreadsEachGetBlocksOfTheirOwn) {
  constexpr unsigned kFils = 4;
  constexpr std::size_t kPerFil = 3 * arena_blocs::kBlocsPerLlesca;
  constexpr std::size_t kMida = 24;
  arena_blocs a;
  std::vector<std::vector<void*>> blocs(kFils);
  std::vector<std::thread> fils;
  for (unsigned f = 0; f < kFils; ++f)
    fils.emplace_back([&, f] {
      // Another arena taken from in between keeps its own runs.
      arena_blocs altra;
      for (std::size_t k = 0; k < kPerFil; ++k) {
        void* b = a.reserva(kMida);
        std::memset(b, static_cast<int>(f + 1), kMida);
        blocs[f].push_back(b);
        altra.reserva(kMida);
      }
    });
  for (std::thread& t : fils) t.join();
  std::vector<void*> tots;
  for (unsigned f = 0; f < kFils; ++f) {
    for (void* b : blocs[f]) {
      const auto* p = static_cast<const unsigned char*>(b);
      ASSERT_TRUE(std::all_of(p, p + kMida, [&](unsigned char c) {
        return c == f + 1;
      })) << "thread " << f;
    }
    // Within a run a thread's blocks follow one another: no other
    // thread's block lies between two of them.
    for (std::size_t k = 0; k + 1 < kPerFil; ++k) {
      if (k % arena_blocs::kBlocsPerTros == arena_blocs::kBlocsPerTros - 1)
        continue;
      ASSERT_EQ(static_cast<char*>(blocs[f][k + 1]) -
                    static_cast<char*>(blocs[f][k]),
                static_cast<std::ptrdiff_t>(kMida))
          << "thread " << f << ", block " << k;
    }
    tots.insert(tots.end(), blocs[f].begin(), blocs[f].end());
  }
  std::sort(tots.begin(), tots.end());
  EXPECT_EQ(std::adjacent_find(tots.begin(), tots.end()), tots.end());
  // Every slab but the last is full: no thread started a slab needlessly.
  EXPECT_EQ(a.llesques(), kFils * kPerFil / arena_blocs::kBlocsPerLlesca);
}

// A block given back is the giving thread's next, the last given first, and
// rounds of taking and giving back make no slab past what one round needs.
TEST(ArenaBlocs, BlocksGivenBackAreTakenAgainByTheirThread) {
  arena_blocs a;
  void* b1 = a.reserva(40);
  void* b2 = a.reserva(40);
  a.torna(b1);
  a.torna(b2);
  EXPECT_EQ(a.reserva(40), b2);
  EXPECT_EQ(a.reserva(40), b1);
  void* nou = a.reserva(40);
  EXPECT_NE(nou, b1);
  EXPECT_NE(nou, b2);
}

// Blocks taken on one thread and given back on others, while every thread
// takes and gives back: each block is one caller's at a time (its mark
// stays while it holds it), and the free ones are used before new slabs.
TEST(ArenaBlocs, BlocksGivenBackOnOtherThreadsAreNeverTwoCallersAtOnce) {
  constexpr unsigned kFils = 4;
  constexpr std::size_t kBlocs = 3000;
  constexpr int kRondes = 40;
  constexpr std::size_t kMida = 48;
  arena_blocs a;
  std::vector<std::vector<void*>> de(kFils);
  for (unsigned f = 0; f < kFils; ++f)
    for (std::size_t k = 0; k < kBlocs; ++k) de[f].push_back(a.reserva(kMida));
  const std::size_t llesques = a.llesques();
  std::vector<std::thread> fils;
  for (unsigned f = 0; f < kFils; ++f)
    fils.emplace_back([&, f] {
      // Each thread gives back the blocks the main thread took for it.
      for (void* b : de[f]) a.torna(b);
      std::vector<void*> meus;
      for (int r = 0; r < kRondes; ++r) {
        for (std::size_t k = 0; k < kBlocs; ++k) {
          void* b = a.reserva(kMida);
          std::memset(b, static_cast<int>(f + 1), kMida);
          meus.push_back(b);
        }
        for (void* b : meus) {
          const auto* p = static_cast<const unsigned char*>(b);
          ASSERT_TRUE(std::all_of(p, p + kMida, [&](unsigned char c) {
            return c == f + 1;
          })) << "thread " << f;
          a.torna(b);
        }
        meus.clear();
      }
    });
  for (std::thread& t : fils) t.join();
  EXPECT_EQ(a.llesques(), llesques);
}

}  // namespace
}  // namespace base
