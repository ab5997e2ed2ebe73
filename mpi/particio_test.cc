// The partitions of mpi/particio.h: every node in exactly one part, every
// part within its load bound, the neighbour-keeping parts cutting as few
// edges as the bound lets them on small networks numbered so that
// consecutive blocks cut many, and the same parts whichever way the lists
// were built (as rank 0 reads them and as another process receives them).
#include "mpi/particio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace trameliquorvand_mpi {
namespace {

using trameliquorvand::tt;
using aresta = std::pair<std::int32_t, std::int32_t>;

// The closed matrix of the edges, stored both ways as the reader stores them.
tt matriu(std::int32_t n, const std::vector<aresta>& arestes) {
  tt m(n);
  for (auto [a, b] : arestes) m.posa(a, b, 1), m.posa(b, a, 1);
  m.tanca();
  return m;
}

// The same lists as another process receives them (tt::de_llistes).
tt rebuda(const tt& m) {
  std::vector<std::int32_t> graus;
  base::vector_gran<std::int32_t> veins;
  for (std::int32_t k = 1; k <= m.num_nodes(); ++k) {
    graus.push_back(m.uns(k));
    for (std::int32_t v : m.veins(k)) veins.push_back(v);
  }
  return tt::de_llistes(graus, std::move(veins));
}

// A path visiting the nodes in the order `ordre`.
std::vector<aresta> cami(const std::vector<std::int32_t>& ordre) {
  std::vector<aresta> r;
  for (std::size_t i = 1; i < ordre.size(); ++i) r.push_back({ordre[i - 1], ordre[i]});
  return r;
}

// Two cliques of 5, the odd nodes and the even ones, joined by 9-10.
std::vector<aresta> dues_cliques() {
  std::vector<aresta> r;
  for (std::int32_t a = 1; a <= 10; ++a)
    for (std::int32_t b = a + 2; b <= 10; b += 2) r.push_back({a, b});
  r.push_back({9, 10});
  return r;
}

std::vector<aresta> estrella(std::int32_t n) {
  std::vector<aresta> r;
  for (std::int32_t k = 2; k <= n; ++k) r.push_back({1, k});
  return r;
}

std::vector<aresta> completa(std::int32_t n) {
  std::vector<aresta> r;
  for (std::int32_t a = 1; a <= n; ++a)
    for (std::int32_t b = a + 1; b <= n; ++b) r.push_back({a, b});
  return r;
}

TEST(ParticioPerVeins, EveryNodeOncePartsWithinTheBoundAndFewEdgesCut) {
  struct cas {
    const char* nom;
    std::int32_t nodes;
    std::vector<aresta> arestes;
    int parts;
    // The fewest edges any partition cuts within the bound the propagation
    // keeps to (an even share plus a 32nd, or its first runs' heaviest if
    // more), which it must reach; -1: only the load bound is checked.
    std::int64_t tallades;
  };
  // A path of 12 whose numbers jump about, so consecutive blocks cut many
  // of its edges.
  const std::vector<aresta> cami_saltat =
      cami({7, 2, 11, 4, 9, 1, 12, 5, 3, 10, 6, 8});
  std::vector<aresta> anell_saltat = cami({7, 2, 11, 4, 9, 1, 12, 5, 3, 10, 6, 8});
  anell_saltat.push_back({8, 7});
  const cas casos[] = {
      {"scrambled path, 1 part", 12, cami_saltat, 1, 0},
      {"scrambled path, 2 parts", 12, cami_saltat, 2, 1},
      {"scrambled path, 3 parts", 12, cami_saltat, 3, 2},
      {"scrambled path, 4 parts", 12, cami_saltat, 4, 3},
      // A ring cut into arcs: a part grown from the end of the one before
      // never takes two arcs on either side of it.
      {"scrambled ring, 4 parts", 12, anell_saltat, 4, 4},
      {"two interleaved cliques, 2 parts", 10, dues_cliques(), 2, 1},
      {"two interleaved cliques, 4 parts", 10, dues_cliques(), 4, -1},
      // Centre 1 (weight 8) and 7 leaves (2 each): the first run of the
      // order, a leaf, the centre and a leaf (12), already fills the bound.
      {"star of 8, 2 parts", 8, estrella(8), 2, 5},
      {"star of 8, 8 parts", 8, estrella(8), 8, -1},
      {"5 isolated nodes, 2 parts", 5, {}, 2, 0},
      {"5 isolated nodes, 8 parts", 5, {}, 8, 0},
      {"isolated nodes beside a triangle, 2 parts", 7,
       {{2, 5}, {5, 7}, {7, 2}}, 2, 0},
      // Label propagation would gather a clique in one part: the bound
      // stops it.
      {"clique of 8, 2 parts", 8, completa(8), 2, -1},
      {"one node with a self loop, 3 parts", 1, {{1, 1}}, 3, 0},
      {"no nodes, 2 parts", 0, {}, 2, 0},
  };
  for (const cas& c : casos) {
    SCOPED_TRACE(c.nom);
    const tt m = matriu(c.nodes, c.arestes);
    const std::vector<std::int32_t> part = particio_per_veins(m, c.parts);
    ASSERT_EQ(part.size(), static_cast<std::size_t>(c.nodes));
    ASSERT_TRUE(std::all_of(part.begin(), part.end(), [&](std::int32_t p) {
      return p >= 0 && p < c.parts;
    }));
    const mesura_particio r = mesura(m, part, c.parts);
    EXPECT_LE(r.carrega_maxima,
              carrega_permesa(r.carrega_total, r.node_mes_pesat, c.parts));
    if (c.tallades >= 0) {
      EXPECT_EQ(r.tallades, c.tallades);
    }
    EXPECT_EQ(particio_per_veins(rebuda(m), c.parts), part);
  }
}

// What mesura counts, on a partition given by hand, and the degree blocks
// of the same networks within the same bound.
TEST(ParticioPerVeins, MeasuresAndBlocksAgainstTheSameBound) {
  // Ring 1-2-3-4 with a self loop on 1 and a chord 1-3; parts {1,2} {3,4}.
  const tt m = matriu(4, {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 1}, {1, 3}});
  const std::vector<std::int32_t> part = {0, 0, 1, 1};
  const mesura_particio r = mesura(m, part, 2);
  EXPECT_EQ(r.arestes, 5);   // the self loop is no edge between two nodes
  EXPECT_EQ(r.tallades, 3);  // 2-3, 4-1, 1-3
  EXPECT_EQ(r.carrega_total, (4 + 1) + 3 + 4 + 3);
  EXPECT_EQ(r.carrega_maxima, 8);
  EXPECT_EQ(r.node_mes_pesat, 5);

  struct cas {
    const char* nom;
    std::int32_t nodes;
    std::vector<aresta> arestes;
  };
  const cas xarxes[] = {
      {"star of 30", 30, estrella(30)},
      {"clique of 9", 9, completa(9)},
      {"two interleaved cliques", 10, dues_cliques()},
  };
  for (const cas& c : xarxes) {
    const tt x = matriu(c.nodes, c.arestes);
    std::vector<std::int32_t> graus;
    for (std::int32_t k = 1; k <= x.num_nodes(); ++k) graus.push_back(x.uns(k));
    for (int parts : {1, 2, 3, 7, 40}) {
      SCOPED_TRACE(std::string(c.nom) + ", parts " + std::to_string(parts));
      const std::vector<std::int32_t> blocs =
          particio_de_blocs(blocs_per_graus(graus, parts));
      ASSERT_EQ(blocs.size(), static_cast<std::size_t>(c.nodes));
      EXPECT_TRUE(std::is_sorted(blocs.begin(), blocs.end()));
      const mesura_particio b = mesura(x, blocs, parts);
      EXPECT_LE(b.carrega_maxima,
                carrega_permesa(b.carrega_total, b.node_mes_pesat, parts));
      const mesura_particio v = mesura(x, particio_per_veins(x, parts), parts);
      EXPECT_LE(v.carrega_maxima,
                carrega_permesa(v.carrega_total, v.node_mes_pesat, parts));
      EXPECT_LE(v.tallades, b.tallades);
    }
  }
}

// Each process's map of a partition: its own nodes ascending at indexes
// 0.., every other node not here and naming its process; what the agents
// and the link read through it (mapa_agents, proces_de). Parts given by
// hand, an empty one among them, and a network past several blocks of 64.
TEST(MapaProces, OwnNodesIndexedOthersNamed) {
  const struct {
    const char* nom;
    std::vector<std::int32_t> part;
    int parts;
  } casos[] = {
      {"six nodes", {2, 0, 2, 1, 0, 2}, 4},
      {"200 nodes", [] {
         std::vector<std::int32_t> p;
         for (std::int32_t k = 1; k <= 200; ++k) p.push_back(k * 7 % 13 % 3);
         return p;
       }(), 3},
  };
  for (const auto& c : casos) {
    const auto n = static_cast<std::int32_t>(c.part.size());
    for (int rang = 0; rang < c.parts; ++rang) {
      SCOPED_TRACE(std::string(c.nom) + ", rank " + std::to_string(rang));
      const mapa_proces m = mapa_del_proces(c.part, rang);
      const trameliquorvand::mapa_agents a = m.mapa();
      EXPECT_FALSE(a.tots());
      std::vector<std::int32_t> propis;
      for (std::int32_t k = 1; k <= n; ++k) {
        const int p = c.part[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(m.proces_de(k), p);
        if (p != rang) {
          EXPECT_EQ(a.index(k), -1) << "node " << k;
          continue;
        }
        EXPECT_EQ(a.index(k), static_cast<std::int32_t>(propis.size()))
            << "node " << k;
        EXPECT_EQ(a.index_propi(k), a.index(k)) << "node " << k;
        propis.push_back(k);
      }
      EXPECT_EQ(m.nodes, propis);
      EXPECT_EQ(a.num_agents(n), static_cast<std::int32_t>(propis.size()));
      for (std::size_t i = 0; i < propis.size(); ++i)
        EXPECT_EQ(a.node(static_cast<std::int32_t>(i)), propis[i]);
    }
  }
  // Without a map every node is here, node k at k - 1.
  const trameliquorvand::mapa_agents tots;
  EXPECT_TRUE(tots.tots());
  EXPECT_EQ(tots.num_agents(6), 6);
  EXPECT_EQ(tots.index(4), 3);
  EXPECT_EQ(tots.node(3), 4);
}

// particio gives the blocks or the neighbour-keeping parts as asked.
TEST(Particio, TheKindAsked) {
  const tt m = matriu(10, dues_cliques());
  EXPECT_EQ(particio(m, 2, tipus_particio::veins), particio_per_veins(m, 2));
  EXPECT_EQ(particio(m, 2, tipus_particio::blocs),
            particio_de_blocs(blocs_per_graus(graus_de(m), 2)));
  EXPECT_NE(particio(m, 2, tipus_particio::veins),
            particio(m, 2, tipus_particio::blocs));
}

}  // namespace
}  // namespace trameliquorvand_mpi
