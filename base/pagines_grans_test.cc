#include "base/pagines_grans.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>

#include <gtest/gtest.h>

namespace base {
namespace {

// Blocks either side of the size from which they are mapped on their own:
// each is aligned as asked, zero when asked, and every byte of it usable.
TEST(PaginesGrans, BlocksOfEverySizeAreWholeAlignedAndZeroWhenAsked) {
  struct cas {
    std::size_t bytes;
    std::size_t alineacio;
    bool zeros;
  };
  const cas casos[] = {
      {1, 1, true},
      {100, 64, true},
      {4096, 4096, false},
      {kMidaPaginesGrans - 1, 64, true},
      {kMidaPaginesGrans, 64, true},
      {kMidaPaginesGrans + 1, 4, true},
      {3 * kMidaPaginesGrans + 12345, 64, false},
  };
  for (const cas& c : casos) {
    SCOPED_TRACE(c.bytes);
    auto* p = static_cast<unsigned char*>(
        reserva_gran(c.bytes, c.alineacio, c.zeros));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % c.alineacio, 0u);
    if (c.bytes >= kMidaPaginesGrans) {  // where a large page can start
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::size_t{2} << 20),
                0u);
    }
    if (c.zeros) {
      std::size_t no_zero = 0;
      for (std::size_t i = 0; i < c.bytes; ++i) no_zero += p[i] != 0;
      EXPECT_EQ(no_zero, 0u);
    }
    std::memset(p, 0xab, c.bytes);
    EXPECT_EQ(p[c.bytes - 1], 0xab);
    allibera_gran(p, c.bytes, c.alineacio);
  }
  allibera_gran(nullptr, kMidaPaginesGrans, 64);  // nothing
}

TEST(PaginesGrans, ABlockTooLargeForAnyMappingIsRefused) {
  EXPECT_THROW(reserva_gran(static_cast<std::size_t>(-1) - 1, 64, false),
               std::bad_alloc);
  assignador_gran<std::int64_t> a;
  EXPECT_THROW(static_cast<void>(a.allocate(static_cast<std::size_t>(-1) / 4)),
               std::bad_alloc);
}

// A vector that grows across the size keeps its elements through every
// reallocation, from the general allocator's blocks into mapped ones.
TEST(PaginesGrans, AVectorGrowsFromSmallBlocksIntoMappedOnes) {
  vector_gran<std::int32_t> v;
  const std::size_t n = 3 * kMidaPaginesGrans / sizeof(std::int32_t);
  for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<std::int32_t>(i));
  std::int64_t suma = std::accumulate(v.begin(), v.end(), std::int64_t{0});
  EXPECT_EQ(suma, static_cast<std::int64_t>(n) * (static_cast<std::int64_t>(n) - 1) / 2);
  v.resize(10);
  v.shrink_to_fit();
  EXPECT_EQ(v.back(), 9);
}

}  // namespace
}  // namespace base
