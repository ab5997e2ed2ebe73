// Which runs can never complete, on hand-made networks and against a
// brute-force walk of every routing state on small random networks.
#include "trameliquorvand/analisi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "trameliquorvand/encaminament.h"

namespace trameliquorvand {
namespace {

using arestes = std::vector<std::pair<int, int>>;

tt matriu(std::int32_t n, const arestes& a) {
  tt m(n);
  for (auto [x, y] : a) {
    m.posa(x, y, 1);
    m.posa(y, x, 1);
  }
  m.tanca();
  return m;
}

std::optional<missatge_impossible> busca(std::int32_t n, const arestes& a,
                                         std::int32_t protocol,
                                         std::vector<ruta_missatge> missatges) {
  return busca_missatge_impossible(matriu(n, a), protocol, missatges);
}

const arestes kCami6 = {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};

TEST(Analisi, PathOfSixUnderTheHighestRankRule) {
  // From 1 the message reaches 2 and 3, hops back to 2 or on to 4, and from 4
  // the rule sends it to 3 again: it never gets near 6.
  auto f = busca(6, kCami6, 2, {{1, 6}});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->numero, 1);
  EXPECT_FALSE(f->sense_cami);
  EXPECT_FALSE(busca(6, kCami6, 2, {{1, 5}}));
  EXPECT_FALSE(busca(6, kCami6, 1, {{1, 6}}));
}

TEST(Analisi, ConnectedFamiliesAreAccepted) {
  const arestes estrella = {{3, 1}, {3, 2}, {3, 4}, {3, 5}};
  arestes completa;
  for (int a = 1; a <= 5; ++a)
    for (int b = a + 1; b <= 5; ++b) completa.push_back({a, b});
  std::vector<ruta_missatge> tots;
  for (int s = 1; s <= 5; ++s)
    for (int d = 1; d <= 5; ++d) tots.push_back({s, d});
  for (std::int32_t protocol : {1, 2}) {
    EXPECT_FALSE(busca(5, estrella, protocol, tots)) << protocol;
    EXPECT_FALSE(busca(5, completa, protocol, tots)) << protocol;
  }
}

TEST(Analisi, TwoPiecesAreRefusedByBothProtocolsNamingTheFirstMessage) {
  const arestes dues = {{1, 2}, {3, 4}};
  for (std::int32_t protocol : {1, 2}) {
    auto f = busca(4, dues, protocol, {{1, 2}, {3, 4}, {2, 3}, {4, 1}});
    ASSERT_TRUE(f) << protocol;
    EXPECT_EQ(f->numero, 3);
    EXPECT_EQ(f->ruta.font, 2);
    EXPECT_EQ(f->ruta.desti, 3);
    EXPECT_TRUE(f->sense_cami);
    EXPECT_EQ(descriu(*f, protocol),
              "el missatge 3 (del node 2 al node 3) no es pot lliurar: no hi "
              "ha cap cami entre els nodes 2 i 3");
  }
}

TEST(Analisi, ANodeWhoseOnlyEdgeIsToItself) {
  const arestes a = {{1, 2}, {3, 3}};
  for (std::int32_t protocol : {1, 2}) {
    EXPECT_FALSE(busca(3, a, protocol, {{3, 3}, {1, 2}})) << protocol;
    EXPECT_TRUE(busca(3, a, protocol, {{3, 1}})) << protocol;
    EXPECT_TRUE(busca(3, a, protocol, {{1, 3}})) << protocol;
  }
}

TEST(Analisi, TheEarliestFaultyMessageIsNamedWhateverItsDestination) {
  // Message 2 (1 to 6) can circle; message 3 has no route at all.
  arestes a = kCami6;
  auto f = busca(7, a, 2, {{1, 5}, {1, 6}, {7, 1}});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->numero, 2);
  EXPECT_EQ(descriu(*f, 2),
            "el missatge 2 (del node 1 al node 6) no es pot lliurar: amb el "
            "protocol 2 pot donar voltes per sempre en aquesta xarxa");
}

// The oracle: every state (node, marks) of the highest-rank rule, with every
// random choice followed. A message is certain to arrive when every state it
// can reach can still reach a delivery.
bool segur_per_forca_bruta(const tt& m, std::int32_t s, std::int32_t d) {
  const std::int32_t n = m.num_nodes();
  std::vector<taules_node> t;
  for (std::int32_t u = 1; u <= n; ++u) t.push_back(calcula_taules(u, m));
  using estat = std::pair<std::int32_t, std::uint32_t>;
  constexpr estat kLliurat{0, 0};
  auto successors = [&](estat e) {
    std::vector<estat> r;
    const auto [x, marques] = e;
    const taules_node& tx = t[x - 1];
    if (x == d) return std::vector<estat>{kLliurat};
    for (std::int32_t v : tx.veins)
      if (v == d) return std::vector<estat>{kLliurat};
    if (tx.veins.empty()) return r;  // stuck
    const std::uint32_t bit = 1u << tx.vei_mes_rang;
    if ((marques & bit) == 0) return std::vector<estat>{{tx.vei_mes_rang, marques | bit}};
    for (std::int32_t v : tx.veins) r.push_back({v, 0});
    return r;
  };
  std::map<estat, std::vector<estat>> graf;
  std::vector<estat> pila = {{s, 0}};
  while (!pila.empty()) {
    const estat e = pila.back();
    pila.pop_back();
    if (graf.count(e) || e == kLliurat) continue;
    graf[e] = successors(e);
    for (const estat& f : graf[e]) pila.push_back(f);
  }
  // Backwards from the delivery: which states can still reach it.
  std::set<estat> bons = {kLliurat};
  for (bool canvi = true; canvi;) {
    canvi = false;
    for (const auto& [e, succ] : graf)
      if (!bons.count(e))
        for (const estat& f : succ)
          if (bons.count(f)) {
            bons.insert(e);
            canvi = true;
            break;
          }
  }
  for (const auto& [e, succ] : graf)
    if (!bons.count(e)) return false;
  return true;
}

TEST(Analisi, AgreesWithEveryStateWalkedOnRandomSmallNetworks) {
  aleatori::generador g(2026);
  int refusats = 0, acceptats = 0;
  for (int xarxa = 0; xarxa < 300; ++xarxa) {
    const std::int32_t n = g.positive_random(7);
    const int num_arestes = g.positive_random(2 * n) - 1;
    tt m(n);
    for (int i = 0; i < num_arestes; ++i) {
      const std::int32_t a = g.positive_random(n), b = g.positive_random(n);
      m.posa(a, b, 1);
      m.posa(b, a, 1);
    }
    m.tanca();
    for (std::int32_t s = 1; s <= n; ++s)
      for (std::int32_t d = 1; d <= n; ++d) {
        const bool esperat = segur_per_forca_bruta(m, s, d);
        const bool obtingut =
            !busca_missatge_impossible(m, 2, {{s, d}});
        ASSERT_EQ(obtingut, esperat)
            << "network " << xarxa << " of " << n << " nodes, " << s
            << " to " << d;
        (esperat ? acceptats : refusats)++;
      }
  }
  // The sample must exercise both answers to mean anything.
  EXPECT_GT(refusats, 50);
  EXPECT_GT(acceptats, 50);
}

// Lists of messages on the same kind of networks: the message named is the
// first, in the order given, that has no path or can circle forever, and the
// reason is the first of the two that applies.
TEST(Analisi, NamesTheFirstFaultyMessageOfRandomLists) {
  aleatori::generador g(15);
  int refusats = 0;
  for (int xarxa = 0; xarxa < 300; ++xarxa) {
    const std::int32_t n = g.positive_random(8);
    const int num_arestes = g.positive_random(2 * n) - 1;
    tt m(n);
    std::vector<std::pair<int, int>> a;
    for (int i = 0; i < num_arestes; ++i) {
      const std::int32_t x = g.positive_random(n), y = g.positive_random(n);
      m.posa(x, y, 1);
      m.posa(y, x, 1);
      a.push_back({x, y});
    }
    m.tanca();
    // Which nodes can reach which, for the reason.
    std::vector<std::int32_t> peça(static_cast<std::size_t>(n) + 1);
    for (std::int32_t u = 1; u <= n; ++u) peça[u] = u;
    for (bool canvi = true; canvi;) {
      canvi = false;
      for (auto [x, y] : a)
        if (peça[x] != peça[y]) {
          peça[x] = peça[y] = std::min(peça[x], peça[y]);
          canvi = true;
        }
    }
    std::vector<ruta_missatge> missatges(static_cast<std::size_t>(g.positive_random(12)));
    for (auto& r : missatges) r = {g.positive_random(n), g.positive_random(n)};
    for (std::int32_t protocol : {1, 2}) {
      std::optional<missatge_impossible> esperat;
      for (std::size_t i = 0; i < missatges.size() && !esperat; ++i) {
        const auto [s, d] = missatges[i];
        if (peça[s] != peça[d])
          esperat = missatge_impossible{static_cast<std::int64_t>(i) + 1,
                                        missatges[i], true};
        else if (protocol == 2 && !segur_per_forca_bruta(m, s, d))
          esperat = missatge_impossible{static_cast<std::int64_t>(i) + 1,
                                        missatges[i], false};
      }
      const auto obtingut = busca_missatge_impossible(m, protocol, missatges);
      ASSERT_EQ(obtingut.has_value(), esperat.has_value())
          << "network " << xarxa << ", protocol " << protocol;
      if (!esperat) continue;
      ++refusats;
      EXPECT_EQ(obtingut->numero, esperat->numero) << "network " << xarxa;
      EXPECT_EQ(obtingut->sense_cami, esperat->sense_cami) << "network " << xarxa;
    }
  }
  EXPECT_GT(refusats, 50);
}

}  // namespace
}  // namespace trameliquorvand
