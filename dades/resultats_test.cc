// The statistics monitor: every field gives back exactly what was stored in
// it, through the members and through the module functions, without touching
// the other fields; the float comes back bit for bit; and concurrent stores
// and loads never produce a value that nobody stored.
#include "dades/resultats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

namespace dades {
namespace {

// One 64-bit field reached through the module functions.
struct camp {
  const char* nom;
  void (*set)(resultats&, std::int64_t);
  std::int64_t (*get)(const resultats&);
};

const std::array<camp, 4> kCamps = {{
    {"mis_circulant", set_mis_circulant, get_mis_circulant},
    {"mis_rebuts", set_mis_rebuts, get_mis_rebuts},
    {"distancia_maxima", set_distancia_maxima, get_distancia_maxima},
    {"distancia_mitjana_ant", set_distancia_mitjana_ant,
     get_distancia_mitjana_ant},
}};

constexpr std::array<std::int64_t, 7> kValors = {
    0,
    1,
    -1,
    4294967296,  // just past 32 bits
    -123456789012,
    std::numeric_limits<std::int64_t>::max(),
    std::numeric_limits<std::int64_t>::min(),
};

TEST(Resultats, AFreshMonitorHoldsZeros) {
  resultats b;
  for (const camp& c : kCamps) EXPECT_EQ(c.get(b), 0) << c.nom;
  EXPECT_EQ(std::bit_cast<std::uint32_t>(get_distancia_mitjana(b)), 0u);
}

TEST(Resultats, EachFieldGivesBackWhatWasStoredAndOnlyThatField) {
  for (std::size_t i = 0; i < kCamps.size(); ++i) {
    for (std::int64_t v : kValors) {
      resultats b;
      // The other fields hold a marker that must survive the store.
      for (const camp& c : kCamps) c.set(b, 555);
      set_distancia_mitjana(b, 5.5f);
      kCamps[i].set(b, v);
      for (std::size_t j = 0; j < kCamps.size(); ++j)
        EXPECT_EQ(kCamps[j].get(b), i == j ? v : 555)
            << "stored " << v << " in " << kCamps[i].nom << ", read "
            << kCamps[j].nom;
      EXPECT_EQ(get_distancia_mitjana(b), 5.5f) << kCamps[i].nom;
    }
  }
}

TEST(Resultats, MembersAndModuleFunctionsReachTheSameFields) {
  resultats b;
  b.set_mis_circulant(11);
  b.set_mis_rebuts(12);
  b.set_distancia_maxima(13);
  b.set_distancia_mitjana_ant(14);
  b.set_distancia_mitjana(1.25f);
  EXPECT_EQ(get_mis_circulant(b), 11);
  EXPECT_EQ(get_mis_rebuts(b), 12);
  EXPECT_EQ(get_distancia_maxima(b), 13);
  EXPECT_EQ(get_distancia_mitjana_ant(b), 14);
  EXPECT_EQ(get_distancia_mitjana(b), 1.25f);
  set_mis_circulant(b, -21);
  set_mis_rebuts(b, -22);
  set_distancia_maxima(b, -23);
  set_distancia_mitjana_ant(b, -24);
  set_distancia_mitjana(b, -2.5f);
  EXPECT_EQ(b.get_mis_circulant(), -21);
  EXPECT_EQ(b.get_mis_rebuts(), -22);
  EXPECT_EQ(b.get_distancia_maxima(), -23);
  EXPECT_EQ(b.get_distancia_mitjana_ant(), -24);
  EXPECT_EQ(b.get_distancia_mitjana(), -2.5f);
}

TEST(Resultats, TheAverageComesBackBitForBit) {
  const std::uint32_t patrons[] = {
      0x00000000u,  // +0
      0x80000000u,  // -0
      0x00000001u,  // the smallest subnormal
      0x3EAAAAABu,  // 1/3 rounded
      0x7F7FFFFFu,  // the largest finite
      0xFF800000u,  // -infinity
      0x7FC01234u,  // a quiet NaN with a payload
  };
  for (std::uint32_t p : patrons) {
    resultats b;
    set_distancia_mitjana(b, std::bit_cast<float>(p));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(get_distancia_mitjana(b)), p)
        << std::hex << p;
  }
}

// Writers store only values of a known set whose halves all differ, so any
// value made of parts of two stores is caught by the readers.
TEST(Resultats, ConcurrentStoresAndLoadsNeverTearAValue) {
  constexpr std::array<std::int64_t, 4> kEnters = {
      0x0123456789ABCDEFLL, -0x0123456789ABCDEFLL, 0x7EDCBA9876543210LL, 0};
  const std::array<float, 4> kFloats = {
      std::bit_cast<float>(0x3F8CCCCDu), std::bit_cast<float>(0xC2F6E979u),
      std::bit_cast<float>(0x00ABCDEFu), 0.0f};
  constexpr int kEscriptors = 4;
  constexpr int kLectors = 4;
  constexpr int kVoltes = 20000;

  resultats b;
  std::latch sortida(kEscriptors + kLectors);
  std::vector<int> estranys(kLectors, 0);
  std::vector<std::thread> fils;
  for (int w = 0; w < kEscriptors; ++w) {
    fils.emplace_back([&, w] {
      sortida.arrive_and_wait();
      for (int i = 0; i < kVoltes; ++i) {
        const std::size_t k = static_cast<std::size_t>(i + w) % kEnters.size();
        for (const camp& c : kCamps) c.set(b, kEnters[k]);
        set_distancia_mitjana(b, kFloats[k]);
      }
    });
  }
  for (int r = 0; r < kLectors; ++r) {
    fils.emplace_back([&, r] {
      sortida.arrive_and_wait();
      for (int i = 0; i < kVoltes; ++i) {
        for (const camp& c : kCamps) {
          const std::int64_t v = c.get(b);
          if (std::find(kEnters.begin(), kEnters.end(), v) == kEnters.end())
            ++estranys[r];
        }
        const auto f = std::bit_cast<std::uint32_t>(get_distancia_mitjana(b));
        if (std::none_of(kFloats.begin(), kFloats.end(), [f](float x) {
              return std::bit_cast<std::uint32_t>(x) == f;
            }))
          ++estranys[r];
      }
    });
  }
  for (auto& t : fils) t.join();
  for (int r = 0; r < kLectors; ++r)
    EXPECT_EQ(estranys[r], 0) << "reader " << r << " saw values never stored";
}

}  // namespace
}  // namespace dades
