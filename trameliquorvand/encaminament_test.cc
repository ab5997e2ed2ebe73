// The routing decision of one node, by both protocols, without threads.
#include "trameliquorvand/encaminament.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace trameliquorvand {
namespace {

// Enters each edge in both directions, so the networks are undirected, and calls tanca() after the
// last posa(). A self loop writes one cell twice yet counts as one neighbour: {3, 3} and {3, 1}
// give node 3 the neighbours {1, 3}.
tt matriu(std::int32_t n, const std::vector<std::pair<int, int>>& arestes) {
  tt m(n);
  for (auto [a, b] : arestes) {
    m.posa(a, b, 1);
    m.posa(b, a, 1);
  }
  m.tanca();
  return m;
}

// veins is listed in ascending order, as it is compared element by element with the row;
// vei_mes_rang is 0 for a node without neighbours.
struct cas_taules {
  const char* nom;
  std::int32_t n;
  std::vector<std::pair<int, int>> arestes;
  std::int32_t id;
  std::vector<std::int32_t> veins;
  std::int32_t vei_mes_rang;
};

TEST(CalculaTaules, NeighboursRankAndHighestRankNeighbour) {
  // In the first case 2 and 4 both have rank 1, so the tie goes to 2. With the self loop, node 3
  // has rank 2 against node 1's rank 1, so it is its own neighbour of highest rank.
  const std::vector<cas_taules> casos = {
      {"two neighbours", 5, {{3, 2}, {3, 4}}, 3, {2, 4}, 2},
      // 2 and 4 both of rank 3: the lower number wins.
      {"equal ranks", 6, {{3, 2}, {3, 4}, {2, 1}, {2, 5}, {4, 5}, {4, 6}}, 3,
       {2, 4}, 2},
      // 2 of rank 1, 4 of rank 3.
      {"higher rank later", 6, {{3, 2}, {3, 4}, {4, 5}, {4, 6}}, 3, {2, 4}, 4},
      {"self loop", 4, {{3, 3}, {3, 1}}, 3, {1, 3}, 3},
      {"no neighbours", 3, {{1, 2}}, 3, {}, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nom);
    const tt m = matriu(c.n, c.arestes);
    const taules_node t = calcula_taules(c.id, m);
    EXPECT_EQ(t.id, c.id);
    EXPECT_EQ(std::vector<std::int32_t>(t.veins.begin(), t.veins.end()), c.veins);
    EXPECT_EQ(t.rang(), static_cast<std::int32_t>(c.veins.size()));
    EXPECT_EQ(t.vei_mes_rang, c.vei_mes_rang);
  }
}

// es_vei answers as the row does, whether the node keeps its neighbours as
// bits (under protocol 2: a star's centre, every node of a complete network,
// a self loop at the last id) or not (a leaf, a ring, and every node under
// protocol 1, which never asks), for every id and beyond both ends.
TEST(CalculaTaules, EsVeiAnswersAsTheRowWithOrWithoutBits) {
  std::vector<std::pair<int, int>> estrella, completa, anell;
  for (int v = 2; v <= 200; ++v) estrella.push_back({1, v});
  for (int a = 1; a <= 70; ++a)
    for (int b = a + 1; b <= 70; ++b) completa.push_back({a, b});
  for (int v = 1; v <= 128; ++v) anell.push_back({v, v % 128 + 1});
  completa.push_back({64, 64});
  const struct {
    const char* nom;
    std::int32_t n;
    const std::vector<std::pair<int, int>>& arestes;
    std::int32_t id;
    bool bits;
  } casos[] = {
      {"star centre", 200, estrella, 1, true},
      {"star leaf", 200, estrella, 7, false},
      {"complete, a self loop on bit 0 of a word", 70, completa, 64, true},
      {"complete, the last id", 70, completa, 70, true},
      {"ring, 128 ids: the last word's bit 0", 128, anell, 128, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nom);
    const tt m = matriu(c.n, c.arestes);
    for (const std::int32_t protocol : {1, 2}) {
      SCOPED_TRACE(protocol);
      const taules_node t = taules_per(protocol, c.id, m);
      EXPECT_EQ(t.bits_veins != nullptr, protocol == 2 && c.bits);
      EXPECT_EQ(t.vei_mes_rang, calcula_taules(c.id, m).vei_mes_rang);
      // Runs up to 64 ids past the last, 264 for the star. The binary search gives the reference
      // answer and needs veins in ascending order.
      for (std::int32_t v = -1; v <= c.n + 64; ++v)
        ASSERT_EQ(t.es_vei(v),
                  std::binary_search(t.veins.begin(), t.veins.end(), v))
            << "id " << v;
    }
  }
}

// gen_ must stay declared before g_, which is built from it. Each test gets a fresh fixture, so
// its draws do not depend on earlier tests.
class Encaminament : public ::testing::Test {
 protected:
  missatge nou(std::int32_t font, std::int32_t desti) {
    missatge e;
    e.font = font;
    e.desti = desti;
    return e;
  }
  aleatori::generador gen_{7};
  aleatori::tram g_{gen_};
};

// Node 2 has two neighbours, so it delivers because the message is its own, not for want of a way
// out; dist_max stays 0 as nothing is handed off.
TEST_F(Encaminament, MessageToItsOwnSourceIsDeliveredAtOnceByBothProtocols) {
  const tt m = matriu(3, {{1, 2}, {2, 3}});
  const taules_node t = calcula_taules(2, m);
  for (std::int32_t protocol : {1, 2}) {
    missatge e = nou(2, 2);
    const decisio d = encamina(protocol, t, e, g_);
    EXPECT_EQ(d.que, decisio::accio::lliura);
    EXPECT_TRUE(d.origen);
    EXPECT_TRUE(e.origen);
    EXPECT_EQ(e.dist_max, 0);
  }
}

// Node 1 is given the same message at every turn, and destination 3 has no edges, so it never
// arrives. d.origen holds at hop 1 alone because the message carries its own origen flag.
TEST_F(Encaminament, RandomWalkWithOneNeighbourAlwaysGoesThereAndCountsIt) {
  const tt m = matriu(3, {{1, 2}});
  const taules_node t = calcula_taules(1, m);
  missatge e = nou(1, 3);
  for (int hop = 1; hop <= 20; ++hop) {
    const decisio d = randomwalk(t, e, g_);
    EXPECT_EQ(d.que, decisio::accio::passa);
    EXPECT_EQ(d.seguent, 2);
    EXPECT_TRUE(d.compta_pas);  // the source's first hand-off too
    EXPECT_EQ(d.origen, hop == 1);
    EXPECT_EQ(e.dist_max, hop);
  }
}

TEST_F(Encaminament, RandomWalkPicksOnlyNeighbours) {
  const tt m = matriu(5, {{1, 2}, {1, 4}, {1, 5}});
  const taules_node t = calcula_taules(1, m);
  std::vector<int> vist(6, 0);
  // A new message per draw keeps the draws free of earlier state. With an even choice among three
  // neighbours, the chance of 400 draws missing one is about 3 * (2/3)^400.
  for (int i = 0; i < 400; ++i) {
    missatge e = nou(3, 3);
    const decisio d = randomwalk(t, e, g_);
    ASSERT_EQ(d.que, decisio::accio::passa);
    ++vist[d.seguent];
  }
  EXPECT_EQ(vist[1] + vist[3], 0);
  EXPECT_GT(vist[2], 0);
  EXPECT_GT(vist[4], 0);
  EXPECT_GT(vist[5], 0);
}

// 2 and 3 tie at rank 2, so 2 is also node 1's neighbour of highest rank, and d.seguent alone
// would not tell the two rules apart. The missing mark does: a hand-off straight to the
// destination leaves none.
TEST_F(Encaminament, InteligentSendsStraightToANeighbourDestination) {
  const tt m = matriu(3, {{1, 2}, {1, 3}, {3, 2}});
  const taules_node t = calcula_taules(1, m);
  missatge e = nou(1, 2);
  const decisio d = inteligent(t, e, g_);
  EXPECT_EQ(d.que, decisio::accio::passa);
  EXPECT_EQ(d.seguent, 2);
  EXPECT_TRUE(d.origen);
  EXPECT_FALSE(d.compta_pas);  // the source's first hand-off is not counted
  EXPECT_EQ(e.dist_max, 1);
  EXPECT_EQ(marcat(e, 2), 0);
}

TEST_F(Encaminament, InteligentStarGoesThroughTheCentre) {
  // Centre 1 joined to 2, 3 and 4; a message from 2 to 3.
  const tt m = matriu(4, {{1, 2}, {1, 3}, {1, 4}});
  // One message goes through the tables of 2, 1 and 3 in turn, as on a real path. dist_max counts
  // both hand-offs, while compta_pas leaves out the first.
  missatge e = nou(2, 3);
  decisio d = inteligent(calcula_taules(2, m), e, g_);
  EXPECT_EQ(d.seguent, 1);
  EXPECT_EQ(e.dist_max, 1);
  EXPECT_EQ(marcat(e, 1), 1);  // marked before the hand-off
  EXPECT_FALSE(d.compta_pas);
  d = inteligent(calcula_taules(1, m), e, g_);
  EXPECT_EQ(d.seguent, 3);
  EXPECT_TRUE(d.compta_pas);
  EXPECT_FALSE(d.origen);
  EXPECT_EQ(e.dist_max, 2);
  d = inteligent(calcula_taules(3, m), e, g_);
  EXPECT_EQ(d.que, decisio::accio::lliura);
  EXPECT_EQ(e.dist_max, 2);
  EXPECT_EQ(rec_de(e), kSenseRec) << "delivered: its record went back";
}

// Nodes 1 to 4 all have rank 3, so the tie rule makes 1 and 2 choose each other. The first two
// calls mark 2 and then 1; the third finds 2 already marked, clears the marks and draws among 2, 3
// and 4, which breaks the back and forth.
TEST_F(Encaminament, InteligentMutualHighestRankNeighboursFallBackToRandomHop) {
  // 1 and 2 are each other's neighbour of highest rank; 5 is adjacent to
  // neither of them.
  const tt m =
      matriu(6, {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 5}, {4, 6}});
  const taules_node a = calcula_taules(1, m);
  const taules_node b = calcula_taules(2, m);
  ASSERT_EQ(a.vei_mes_rang, 2);
  ASSERT_EQ(b.vei_mes_rang, 1);
  missatge e = nou(1, 5);
  decisio d = inteligent(a, e, g_);
  EXPECT_EQ(d.seguent, 2);
  EXPECT_EQ(marcat(e, 2), 1);
  d = inteligent(b, e, g_);
  EXPECT_EQ(d.seguent, 1);
  EXPECT_EQ(marcat(e, 1), 1);
  // Back at the source: counted as passing on this time, not as an origin.
  d = inteligent(a, e, g_);
  EXPECT_EQ(d.que, decisio::accio::passa);
  EXPECT_FALSE(d.origen);
  EXPECT_TRUE(d.compta_pas);
  EXPECT_TRUE(d.seguent == 2 || d.seguent == 3 || d.seguent == 4);
  EXPECT_EQ(e.dist_max, 3);
  // Both marks go, not just the one on 2, and the node drawn gets none, so choosing by rank starts
  // afresh.
  for (std::int32_t k = 1; k <= 6; ++k) EXPECT_EQ(marcat(e, k), 0) << k;
  EXPECT_EQ(rec_de(e), kSenseRec) << "a message without marks holds no record";
  EXPECT_EQ(e.primera_marca, 0);
}

// Node 3 is isolated. Its own message is still delivered, so the destination is tested before the
// lack of neighbours.
TEST_F(Encaminament, ANodeWithoutNeighboursIsStuckUnlessTheMessageIsItsOwn) {
  const tt m = matriu(3, {{1, 2}});
  const taules_node t = calcula_taules(3, m);
  for (std::int32_t protocol : {1, 2}) {
    missatge e = nou(3, 1);
    EXPECT_EQ(encamina(protocol, t, e, g_).que, decisio::accio::encallat);
    missatge propi = nou(3, 3);
    EXPECT_EQ(encamina(protocol, t, propi, g_).que, decisio::accio::lliura);
  }
}

}  // namespace
}  // namespace trameliquorvand
