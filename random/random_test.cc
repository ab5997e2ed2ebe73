// The random source: the mapping of one draw onto 1..maximo at every rounding
// boundary, the one-draw-per-call contract, the range and repeatability of the
// stream, concurrent draws from one generator and through trams, and the seed
// from the clock.
#include "random/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <latch>
#include <limits>
#include <thread>
#include <vector>

namespace aleatori {
namespace {

// The largest float below x.
float just_sota(float x) { return std::nextafter(x, 0.0f); }

struct cas_mapatge {
  float r;
  std::int32_t maximo;
  std::int32_t esperat;
};

std::ostream& operator<<(std::ostream& o, const cas_mapatge& c) {
  return o << "r=" << c.r << " maximo=" << c.maximo << " -> " << c.esperat;
}

class Mapatge : public ::testing::TestWithParam<cas_mapatge> {};

TEST_P(Mapatge, GivesTheDocumentedValue) {
  const cas_mapatge& c = GetParam();
  EXPECT_EQ(positive_random_de(c.r, c.maximo), c.esperat);
}

constexpr std::int32_t kMaxim = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Fronteres, Mapatge,
    ::testing::Values(
        // One value only: every draw gives it.
        cas_mapatge{0.0f, 1, 1}, cas_mapatge{0.5f, 1, 1},
        cas_mapatge{just_sota(1.0f), 1, 1}, cas_mapatge{1.0f, 1, 1},
        // Two values: the half is rounded away from zero.
        cas_mapatge{0.0f, 2, 1}, cas_mapatge{just_sota(0.5f), 2, 1},
        cas_mapatge{0.5f, 2, 2}, cas_mapatge{0.75f, 2, 2},
        cas_mapatge{just_sota(1.0f), 2, 2}, cas_mapatge{1.0f, 2, 2},
        // Three values: the ends get half the share of the middle one.
        cas_mapatge{0.0f, 3, 1}, cas_mapatge{just_sota(0.25f), 3, 1},
        cas_mapatge{0.25f, 3, 2}, cas_mapatge{0.5f, 3, 2},
        cas_mapatge{just_sota(0.75f), 3, 2}, cas_mapatge{0.75f, 3, 3},
        cas_mapatge{1.0f, 3, 3},
        // r = 1 reaches the top of the range.
        cas_mapatge{1.0f, 10, 10}, cas_mapatge{1.0f, 1000, 1000},
        // maximo - 1 rounds up as a float: the result still stays in range.
        cas_mapatge{1.0f, kMaxim, kMaxim}, cas_mapatge{0.0f, kMaxim, 1},
        // No valid range.
        cas_mapatge{0.0f, 0, 1}, cas_mapatge{0.9f, 0, 1},
        cas_mapatge{0.5f, -7, 1},
        cas_mapatge{0.5f, std::numeric_limits<std::int32_t>::min(), 1}));

TEST(Generador, PositiveRandomIsTheMappingOfExactlyOneDraw) {
  generador a(77), b(77);
  for (std::int32_t maximo : {1, 2, 3, 5, 17, 1000, 0, -3}) {
    for (int i = 0; i < 50; ++i) {
      const float r = b.float_random();
      ASSERT_EQ(a.positive_random(maximo), positive_random_de(r, maximo))
          << "maximo " << maximo << " draw " << i;
    }
  }
  // Both streams have advanced by the same number of draws.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.float_random(), b.float_random());
}

TEST(Generador, DrawsAreIn0To1InStepsOf2ToTheMinus24) {
  generador g(12345);
  float minim = 1.0f, maxim = 0.0f;
  for (int i = 0; i < 200000; ++i) {
    const float r = g.float_random();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    const float escalat = r * 0x1.0p24f;
    ASSERT_EQ(escalat, std::floor(escalat)) << r;
    minim = std::min(minim, r);
    maxim = std::max(maxim, r);
  }
  // The draws cover the interval rather than sitting in one part of it.
  EXPECT_LT(minim, 0.001f);
  EXPECT_GT(maxim, 0.999f);
}

TEST(Generador, SameSeedGivesSameSequenceAndOtherSeedsDiffer) {
  generador a(2024), b(2024), c(2025), d(0);
  std::vector<float> va, vb, vc, vd;
  for (int i = 0; i < 1000; ++i) {
    va.push_back(a.float_random());
    vb.push_back(b.float_random());
    vc.push_back(c.float_random());
    vd.push_back(d.float_random());
  }
  EXPECT_EQ(va, vb);
  EXPECT_NE(va, vc);
  EXPECT_NE(va, vd);
  // The stream does not repeat a value straight away.
  EXPECT_EQ(std::adjacent_find(va.begin(), va.end()), va.end());
}

// Many threads drawing from one generator at once take the same draws as one
// thread would, each exactly once: nothing torn, lost or repeated.
TEST(Generador, ConcurrentDrawsAreAPermutationOfTheSequentialOnes) {
  constexpr int kFils = 8;
  constexpr int kPerFil = 20000;
  constexpr std::uint64_t kLlavor = 99;
  generador compartit(kLlavor);
  std::vector<std::vector<float>> per_fil(kFils);
  std::latch sortida(kFils);
  std::vector<std::thread> fils;
  for (int f = 0; f < kFils; ++f) {
    fils.emplace_back([&, f] {
      per_fil[f].reserve(kPerFil);
      sortida.arrive_and_wait();
      for (int i = 0; i < kPerFil; ++i)
        per_fil[f].push_back(compartit.float_random());
    });
  }
  for (auto& t : fils) t.join();

  std::vector<float> concurrents;
  for (const auto& v : per_fil) {
    for (float r : v) {
      ASSERT_GE(r, 0.0f);
      ASSERT_LT(r, 1.0f);
    }
    concurrents.insert(concurrents.end(), v.begin(), v.end());
  }
  generador sol(kLlavor);
  std::vector<float> sequencials;
  for (int i = 0; i < kFils * kPerFil; ++i)
    sequencials.push_back(sol.float_random());
  std::sort(concurrents.begin(), concurrents.end());
  std::sort(sequencials.begin(), sequencials.end());
  EXPECT_EQ(concurrents, sequencials);
}

// A tram alone in front of its generator hands out the stream's own
// sequence, through refills, with the same mapping as the generator.
TEST(Tram, AloneGivesTheGeneratorsSequence) {
  generador directe(5), darrere(5);
  tram t(darrere);
  for (std::uint64_t i = 0; i < 3 * tram::kDraws + 7; ++i) {
    if (i % 2 == 0)
      ASSERT_EQ(t.float_random(), directe.float_random()) << "draw " << i;
    else
      ASSERT_EQ(t.positive_random(6), directe.positive_random(6)) << "draw " << i;
  }
}

// A tram kept only while it draws, remade from its state every k draws,
// gives what one tram kept throughout gives, while the generator's own
// draws claim from the stream in between: the draws it had claimed and not
// handed out come first, then new blocks, wherever the cut falls.
TEST(Tram, RemadeFromItsStateGoesOnWithTheSameDraws) {
  for (const std::uint64_t k : {std::uint64_t{1}, std::uint64_t{5},
                                tram::kDraws - 1, tram::kDraws,
                                tram::kDraws + 1}) {
    generador g1(9), g2(9);
    tram sencer(g1);
    tram::estat estat;
    for (std::uint64_t i = 0; i < 4 * tram::kDraws + 3;) {
      tram t(g2, estat);
      for (std::uint64_t j = 0; j < k; ++j, ++i)
        ASSERT_EQ(t.float_random(), sencer.float_random())
            << "every " << k << ", draw " << i;
      ASSERT_TRUE(t.desa().has_value());
      estat = *t.desa();
      ASSERT_EQ(tram(g2, estat).desa(), estat);
      ASSERT_EQ(g1.float_random(), g2.float_random());
    }
  }
  // A tram that holds no draw is the word 0, as a new one.
  generador g(3);
  EXPECT_EQ(tram(g).desa(), tram::estat{});
}

// Past kMaxPosicio the word cannot say where a tram stands: none is given.
TEST(Tram, NoStatePastTheLastPositionTheWordHolds) {
  generador g(4);
  tram t(g, tram::estat{(tram::kMaxPosicio - 1) << 7 | 2});
  ASSERT_TRUE(t.desa().has_value());
  t.float_random();
  EXPECT_FALSE(t.desa().has_value());
}

// Trams on many threads and direct draws at the same time share out the
// stream: each draw exactly once. Every thread draws whole blocks, so that no
// claimed draw is left over and the draws are the stream's first ones.
TEST(Tram, ConcurrentTramsShareOutTheStreamWithoutLossOrRepeat) {
  constexpr int kFils = 8;
  constexpr int kBlocs = 300;
  constexpr std::uint64_t kLlavor = 123;
  const std::size_t per_fil = kBlocs * tram::kDraws;
  generador compartit(kLlavor);
  std::vector<std::vector<float>> draws(kFils + 1);
  std::latch sortida(kFils + 1);
  std::vector<std::thread> fils;
  for (int f = 0; f < kFils; ++f) {
    fils.emplace_back([&, f] {
      tram t(compartit);
      draws[f].reserve(per_fil);
      sortida.arrive_and_wait();
      for (std::size_t i = 0; i < per_fil; ++i)
        draws[f].push_back(t.float_random());
    });
  }
  sortida.arrive_and_wait();
  for (int i = 0; i < 5000; ++i) draws[kFils].push_back(compartit.float_random());
  for (auto& t : fils) t.join();

  std::vector<float> tots;
  for (const auto& v : draws) tots.insert(tots.end(), v.begin(), v.end());
  generador sol(kLlavor);
  std::vector<float> sequencials;
  for (std::size_t i = 0; i < tots.size(); ++i)
    sequencials.push_back(sol.float_random());
  std::sort(tots.begin(), tots.end());
  std::sort(sequencials.begin(), sequencials.end());
  EXPECT_EQ(tots, sequencials);
}

struct cas_hora {
  std::chrono::nanoseconds des_de_mitjanit;
  std::uint64_t esperat;
};

std::ostream& operator<<(std::ostream& o, const cas_hora& c) {
  return o << c.des_de_mitjanit.count() << "ns -> " << c.esperat;
}

class LlavorDeHora : public ::testing::TestWithParam<cas_hora> {};

TEST_P(LlavorDeHora, RoundsTheSecondsToNearestWithHalvesUp) {
  EXPECT_EQ(llavor_de_hora(GetParam().des_de_mitjanit), GetParam().esperat)
      << GetParam().des_de_mitjanit.count() << " ns";
}

using namespace std::chrono_literals;

INSTANTIATE_TEST_SUITE_P(
    Hores, LlavorDeHora,
    ::testing::Values(cas_hora{0ns, 0}, cas_hora{400ms, 0},
                      cas_hora{499'999'999ns, 0}, cas_hora{500ms, 1},
                      cas_hora{1s, 1}, cas_hora{12h + 499'999'999ns, 43200},
                      cas_hora{12h + 500ms, 43201},
                      cas_hora{23h + 59min + 59s + 400ms, 86399},
                      cas_hora{23h + 59min + 59s + 600ms, 86400},
                      cas_hora{24h - 1ns, 86400}));

}  // namespace
}  // namespace aleatori
