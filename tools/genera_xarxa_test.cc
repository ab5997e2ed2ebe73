/*
 * Exercises the generators, the argument parser and the file writer by calling them directly, with
 * no tool process. Small helpers reduce a network to properties that can be checked (degrees,
 * simple form, connectivity, text), and the family tests compare those with counts worked out by
 * hand. Tests that need the command-line path go through genera_ordre, which parses a list of
 * arguments and runs the family it names. Randomized families are checked by invariants, by
 * tolerances in standard deviations, and by edge lists recorded for a fixed seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/genera_xarxa_lib.h"

namespace gx = generador_xarxes;

namespace {

// Each edge adds one to both of its ends. After the erase, node k sits at index k - 1, which is
// how callers must read the result. Ends must lie in 0..N, since they index the vector directly.
std::vector<int> graus(const gx::xarxa& x) {
  std::vector<int> g(x.nodes + 1, 0);
  for (const gx::aresta& a : x.arestes) {
    ++g[a.u];
    ++g[a.v];
  }
  g.erase(g.begin());  // node 0 does not exist
  return g;
}

// Simple graph: ends in 1..N, no self loops, no edge twice. The generators
// promise u < v and sorted order, which makes repeats adjacent.
::testing::AssertionResult es_simple(const gx::xarxa& x) {
  // Given u >= 1, v <= N and u < v, both ends are in range, so the two missing bounds need no test
  // of their own.
  for (std::size_t i = 0; i < x.arestes.size(); ++i) {
    const gx::aresta& a = x.arestes[i];
    if (a.u < 1 || a.v > x.nodes || a.u >= a.v)
      return ::testing::AssertionFailure()
             << "aresta " << a.u << " " << a.v << " fora de rang o en bucle";
    // Asking for strictly less catches two faults at once: an equal neighbour is a repeat, a
    // greater one breaks the order.
    if (i > 0 && !(x.arestes[i - 1] < a))
      return ::testing::AssertionFailure()
             << "aresta " << a.u << " " << a.v << " repetida o desordenada";
  }
  return ::testing::AssertionSuccess();
}

// Union-find: the count starts with each node as its own component and falls by one whenever an
// edge joins two trees. A network of 0 nodes is reported as not connected.
bool es_connexa(const gx::xarxa& x) {
  std::vector<int> pare(x.nodes + 1);
  std::iota(pare.begin(), pare.end(), 0);
  // Finds the root with path halving: each step points n at its grandparent and moves there, which
  // shortens later searches without recursion.
  auto arrel = [&](int n) {
    while (pare[n] != n) n = pare[n] = pare[pare[n]];
    return n;
  };
  int components = x.nodes;
  for (const gx::aresta& a : x.arestes) {
    const int ru = arrel(a.u);
    const int rv = arrel(a.v);
    // An edge inside one tree only closes a cycle. For the triangle 1-2, 1-3, 2-3 the count goes
    // 3, 2, 1 and the last edge leaves it at 1.
    if (ru != rv) {
      pare[ru] = rv;
      --components;
    }
  }
  return components == 1;
}

// Goes through the real writer, so comparing two results compares the files byte by byte.
std::string text_de(const gx::xarxa& x) {
  std::ostringstream s;
  gx::escriu_xarxa(s, x);
  return s.str();
}

// Compact form for expected values. Each edge is followed by a space, the last one too, so
// literals compared with it must end in a space.
std::string arestes_de(const gx::xarxa& x) {
  std::string s;
  for (const gx::aresta& a : x.arestes)
    s += std::to_string(a.u) + "-" + std::to_string(a.v) + " ";
  return s;
}

// Runs parsing and generation as one step; an error_arguments thrown by either reaches the caller.
gx::xarxa genera_ordre(const std::vector<std::string_view>& arguments) {
  return gx::genera(gx::analitza_arguments(arguments));
}

}  // namespace

TEST(GeneraXarxaAtzar, SegueixLaSequenciaDeSplitmix64) {
  // Published splitmix64 outputs for seed 1234567.
  gx::generador_aleatori g(1234567);
  for (std::uint64_t esperat :
       {6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL,
        4593380528125082431ULL, 16408922859458223821ULL})
    EXPECT_EQ(g.seguent(), esperat);
}

TEST(GeneraXarxaAtzar, EnRangNoSurtDelRang) {
  // 2^63 + 1 rejects almost half the draws: the worst case for the loop.
  for (std::uint64_t n : {1ULL, 2ULL, 3ULL, 1000ULL, (1ULL << 63) + 1, ~0ULL}) {
    // Seeding with n gives each bound its own stream. For n = 1 the only value allowed is 0.
    gx::generador_aleatori g(n);
    for (int i = 0; i < 1000; ++i) ASSERT_LT(g.en_rang(n), n) << "n = " << n;
  }
  gx::generador_aleatori g(5);
  std::vector<int> vistos(7, 0);
  for (int i = 0; i < 7000; ++i) ++vistos[g.en_rang(7)];
  // The count of one value has a standard deviation of sqrt(7000 * 1/7 * 6/7), about 29, so 800
  // lies nearly seven deviations below the mean.
  for (int v : vistos) EXPECT_GT(v, 800);  // 1000 expected for each value
}

TEST(GeneraXarxaAtzar, UniformeObertNoTocaElsExtrems) {
  gx::generador_aleatori g(9);
  double suma = 0;
  for (int i = 0; i < 10000; ++i) {
    const double r = g.uniforme_obert();
    ASSERT_GT(r, 0.0);
    ASSERT_LT(r, 1.0);
    suma += r;
  }
  // A uniform value deviates by about 0.289, hence the mean of 10000 by about 0.0029; the
  // tolerance is some seven times that.
  EXPECT_NEAR(suma / 10000, 0.5, 0.02);
}

// The values include both sides of sqrt(1/2), numbers just below 1, and 5e-324, the smallest
// positive subnormal. The error allowed is relative once |log x| exceeds 1 (about 6.9e-13 for
// 1e-300) and absolute below that, because near x = 1 the logarithm itself tends to 0.
TEST(GeneraXarxaLogaritme, CoincideixAmbLaBibliotecaEstandard) {
  for (double x : {1.0, 0.5, 2.0, 3.0, 0.70710678, 0.7071068, 1e-300, 5e-324,
                   1e300, 0.999999, 1 - 1e-12, 1e-5, 123456.789})
    EXPECT_NEAR(gx::logaritme_natural(x), std::log(x),
                1e-15 * std::max(1.0, std::abs(std::log(x))))
        << "x = " << x;
}

// Degree 2 alone would also accept two separate triangles; together with connectivity it leaves a
// single cycle. Three is the smallest ring, as 2 nodes are rejected.
TEST(GeneraXarxaFamilies, AnellDonaUnCicle) {
  for (int n : {3, 4, 10, 1001}) {
    const gx::xarxa x = gx::genera_anell(n);
    EXPECT_EQ(x.nodes, n);
    EXPECT_TRUE(es_simple(x));
    EXPECT_EQ(x.arestes.size(), static_cast<std::size_t>(n));
    for (int g : graus(x)) ASSERT_EQ(g, 2) << "n = " << n;
    EXPECT_TRUE(es_connexa(x)) << "n = " << n;
  }
}

TEST(GeneraXarxaFamilies, MallaUneixNomesVeinsDeFilaOColumna) {
  struct cas {
    int nodes, columnes;
  };
  // The last shapes include a single row (5 columns) and a single column, where one of the two
  // terms of the edge count is 0.
  for (const cas c : {cas{9, 3}, cas{12, 4}, cas{12, 3}, cas{5, 5}, cas{5, 1},
                      cas{100, 10}}) {
    const gx::xarxa x = gx::genera_malla(c.nodes, c.columnes);
    const int files = c.nodes / c.columnes;
    EXPECT_EQ(x.nodes, c.nodes);
    EXPECT_TRUE(es_simple(x));
    for (const gx::aresta& a : x.arestes) {
      // Nodes are numbered from 1 along the rows, hence the - 1. With 4 columns, node 4 is (0, 3)
      // and node 5 is (1, 0): consecutive numbers but distance 4, so an edge that wraps round a
      // row would fail.
      const int fu = (a.u - 1) / c.columnes, cu = (a.u - 1) % c.columnes;
      const int fv = (a.v - 1) / c.columnes, cv = (a.v - 1) % c.columnes;
      EXPECT_EQ(std::abs(fu - fv) + std::abs(cu - cv), 1)
          << a.u << "-" << a.v << " en " << files << "x" << c.columnes;
    }
    // Distinct neighbour pairs, as many as the grid has: all of them.
    EXPECT_EQ(x.arestes.size(),
              static_cast<std::size_t>(files * (c.columnes - 1) +
                                       c.columnes * (files - 1)));
  }
}

// With no parameter the side is the square root of NODES, here 4. A count that is not a square,
// such as 10, is an error on PARAMETRE.
TEST(GeneraXarxaFamilies, MallaSenseParametreEsQuadrada) {
  const gx::xarxa x = genera_ordre({"malla", "16"});
  EXPECT_EQ(arestes_de(x), arestes_de(gx::genera_malla(16, 4)));
}

TEST(GeneraXarxaFamilies, EstrellaTeElCentreDemanat) {
  // First, middle and last node: as edges keep u < v, the centre is the smaller end of all edges,
  // of some, or of none.
  for (int centre : {1, 4, 7}) {
    const gx::xarxa x = gx::genera_estrella(7, centre);
    EXPECT_TRUE(es_simple(x));
    const std::vector<int> g = graus(x);
    for (int k = 1; k <= 7; ++k)
      EXPECT_EQ(g[k - 1], k == centre ? 6 : 1)
          << "centre " << centre << ", node " << k;
  }
  // Without a parameter the centre is node 1.
  EXPECT_EQ(arestes_de(genera_ordre({"estrella", "5"})),
            arestes_de(gx::genera_estrella(5, 1)));
}

TEST(GeneraXarxaFamilies, CompletaUneixTotsElsParells) {
  // A simple graph with n(n - 1)/2 edges has to contain all pairs, so the count completes the
  // proof.
  for (int n : {2, 3, 30}) {
    const gx::xarxa x = gx::genera_completa(n);
    EXPECT_TRUE(es_simple(x));
    EXPECT_EQ(x.arestes.size(), static_cast<std::size_t>(n * (n - 1) / 2));
    for (int g : graus(x)) ASSERT_EQ(g, n - 1);
  }
}

TEST(GeneraXarxaFamilies, RegularDonaElGrauDemanatSenseBuclesNiRepeticions) {
  struct cas {
    int nodes, grau;
  };
  // 12/7 and 50/25 go through the complement; 9/8 is the complete graph.
  for (const cas c : {cas{10, 3}, cas{1000, 6}, cas{20, 1}, cas{101, 4},
                      cas{12, 7}, cas{50, 25}, cas{9, 8}}) {
    for (std::uint64_t llavor : {1, 2, 3}) {
      const gx::xarxa x = gx::genera_regular(c.nodes, c.grau, llavor);
      EXPECT_EQ(x.nodes, c.nodes);
      EXPECT_TRUE(es_simple(x)) << c.nodes << "/" << c.grau;
      for (int g : graus(x))
        ASSERT_EQ(g, c.grau)
            << c.nodes << "/" << c.grau << " llavor " << llavor;
    }
  }
}

TEST(GeneraXarxaFamilies, ErdosTeElGrauMitjaDemanat) {
  struct cas {
    int nodes;
    double grau;
    // For 2000 nodes of mean degree 6, about 6000 edges are expected with a deviation near 77,
    // which gives roughly 400.
    double tolerancia;  // about five standard deviations of the edge count
  };
  for (const cas c :
       {cas{2000, 6, 400}, cas{100000, 2, 1600}, cas{300, 270, 320}}) {
    const gx::xarxa x = gx::genera_erdos(c.nodes, c.grau, 11);
    EXPECT_TRUE(es_simple(x));
    EXPECT_NEAR(static_cast<double>(x.arestes.size()), c.nodes * c.grau / 2,
                c.tolerancia)
        << c.nodes << "/" << c.grau;
  }
}

TEST(GeneraXarxaFamilies, ErdosArribaATotsElsParells) {
  // p just below 1 misses one of the 15 pairs with odds near 1e-9, so
  // every pair, the first (1,2) and last (5,6) included, must come out.
  EXPECT_EQ(gx::genera_erdos(6, 5 * (1 - 1e-10), 3).arestes.size(), 15u);
  // Mean degree 5 on 6 nodes means probability exactly 1, and 0 means probability 0. With 1e-300
  // the probability is 2e-301, so small that 1 - p rounds to 1 in a double, and still no edge may
  // appear.
  EXPECT_EQ(gx::genera_erdos(6, 5, 3).arestes.size(), 15u);
  EXPECT_TRUE(gx::genera_erdos(6, 0, 3).arestes.empty());
  EXPECT_TRUE(gx::genera_erdos(6, 1e-300, 3).arestes.empty());
}

TEST(GeneraXarxaFamilies, BarabasiEsConnexaAmbLesArestesPrevistes) {
  struct cas {
    int nodes, m;
  };
  // In the case 4/3 the initial complete graph already uses all nodes, so it has 6 edges and
  // nothing is attached. For 50/5 the formula gives 15 + 44 * 5 = 235.
  for (const cas c : {cas{10000, 2}, cas{100, 1}, cas{50, 5}, cas{4, 3}}) {
    const gx::xarxa x = gx::genera_barabasi(c.nodes, c.m, 5);
    EXPECT_TRUE(es_simple(x));
    EXPECT_TRUE(es_connexa(x)) << c.nodes << "/" << c.m;
    // A complete graph on m+1 nodes, then m edges for each further node.
    EXPECT_EQ(x.arestes.size(),
              static_cast<std::size_t>(c.m * (c.m + 1) / 2 +
                                       (c.nodes - c.m - 1) * c.m));
    // Nodes of the initial complete graph start with degree m, and each later one arrives with m
    // distinct edges.
    for (int g : graus(x)) ASSERT_GE(g, c.m);
  }
}

TEST(GeneraXarxaFamilies, BarabasiAfavoreixElsNodesAmbMesGrau) {
  // With preferential attachment the largest degree grows like m*sqrt(n),
  // about 200 here; attaching uniformly would give about m*ln(n), near 20.
  const std::vector<int> g = graus(gx::genera_barabasi(10000, 2, 8));
  EXPECT_GT(*std::max_element(g.begin(), g.end()), 80);
}

TEST(GeneraXarxaEscriptura, FormatDelFitxer) {
  EXPECT_EQ(text_de(gx::xarxa{3, {{1, 2}, {1, 3}, {2, 3}}}),
            "*Vertices 3\n1 \"1\"\n2 \"2\"\n3 \"3\"\n*Edges\n1 2\n1 3\n2 3\n");
  // A network without edges still gets its *Edges line.
  EXPECT_EQ(text_de(gx::xarxa{2, {}}),
            "*Vertices 2\n1 \"1\"\n2 \"2\"\n*Edges\n");
}

TEST(GeneraXarxaEscriptura, XarxaGranSencera) {
  // Crosses the writer's block size many times; every line must survive.
  const gx::xarxa x = gx::genera_barabasi(20000, 3, 1);
  const std::string t = text_de(x);
  // One line for *Vertices, one per node, one for *Edges and one per edge: 1 + 20000 + 1 + 59994 =
  // 79996 here.
  EXPECT_EQ(std::count(t.begin(), t.end(), '\n'),
            static_cast<std::ptrdiff_t>(1 + x.nodes + 1 + x.arestes.size()));
  // The leading newline anchors the match, so the tail of a longer number cannot pass for the last
  // edge.
  EXPECT_TRUE(t.ends_with("\n" + std::to_string(x.arestes.back().u) + " " +
                          std::to_string(x.arestes.back().v) + "\n"));
}

TEST(GeneraXarxaEscriptura, PerBlocsDonaElMateixTextIEsPotAturar) {
  // The block writer (genera_xarxa's output) gives escriu_xarxa's bytes,
  // from an edge list and from Barabasi-Albert's edges by smaller end, and
  // stops at the first block its sink refuses.
  auto per_blocs = [](const auto& x, std::size_t blocs_acceptats) {
    // The sink counts its calls from 0 and refuses the one whose index equals blocs_acceptats:
    // with 1, the first block is kept and the second refused.
    std::string t;
    std::size_t blocs = 0;
    gx::escriu_per_blocs(x, [&](std::string_view b) {
      if (blocs++ == blocs_acceptats) return false;
      EXPECT_FALSE(b.empty());
      t += b;
      return true;
    });
    return t;
  };
  // The largest size_t, a call index that is not reached, so no block is refused.
  constexpr std::size_t kTots = static_cast<std::size_t>(-1);
  const std::vector<gx::xarxa> xarxes = {
      gx::xarxa{2, {}}, gx::genera_anell(3), gx::genera_regular(5000, 4, 3),
      gx::genera_barabasi(20000, 3, 1)};
  for (const gx::xarxa& x : xarxes)
    EXPECT_EQ(per_blocs(x, kTots), text_de(x)) << x.nodes;
  struct cas {
    int nodes, m;
    std::uint64_t llavor;
  };
  // genera_barabasi_per_nodes must draw the same network as genera_barabasi for the same seed,
  // although it stores it differently. In 2/1 the initial graph is the whole network.
  for (const cas& c : {cas{2, 1, 1}, cas{6, 2, 1}, cas{20000, 3, 1},
                       cas{3000, 7, 9}}) {
    const gx::xarxa_per_nodes p =
        gx::genera_barabasi_per_nodes(c.nodes, c.m, c.llavor);
    EXPECT_EQ(per_blocs(p, kTots),
              text_de(gx::genera_barabasi(c.nodes, c.m, c.llavor)))
        << c.nodes;
  }
  const std::string primer = per_blocs(gx::genera_barabasi(20000, 3, 1), 1);
  // The first block has to be full, at least 65536 bytes, and the next check shows that the text
  // really continued beyond it.
  EXPECT_GE(primer.size(), std::size_t{1} << 16);
  EXPECT_LT(primer.size(), text_de(gx::genera_barabasi(20000, 3, 1)).size());
}

TEST(GeneraXarxaReproduccio, MateixaLlavorMateixFitxerIAltraLlavorUnAltre) {
  const std::vector<std::vector<std::string_view>> ordres = {
      {"regular", "200", "4"}, {"erdos", "200", "4"}, {"barabasi", "200", "2"}};
  for (const auto& base : ordres) {
    // Copies the base order and appends the option, so the runs differ in nothing but the seed.
    auto amb_llavor = [&](std::string_view llavor) {
      std::vector<std::string_view> a = base;
      a.insert(a.end(), {"--llavor", llavor});
      return text_de(genera_ordre(a));
    };
    EXPECT_EQ(amb_llavor("42"), amb_llavor("42")) << base[0];
    EXPECT_NE(amb_llavor("42"), amb_llavor("43")) << base[0];
    // Leaving --llavor out must equal seed 1, the default in ordre.
    EXPECT_EQ(amb_llavor("1"), text_de(genera_ordre(base))) << base[0];
  }
}

// These orders carry no --llavor, so the lists belong to seed 1. The barabasi one can be counted
// by hand: 3 edges in the initial triangle and 2 for each of the 3 later nodes, 9 in all.
TEST(GeneraXarxaReproduccio, FitxersJaPublicatsNoCanvien) {
  // Outputs recorded when these families were written. A change here means
  // that a seed no longer rebuilds the networks people already have: the
  // random stream or an algorithm changed.
  EXPECT_EQ(arestes_de(genera_ordre({"regular", "6", "3"})),
            "1-3 1-4 1-5 2-3 2-4 2-6 3-6 4-5 5-6 ");
  EXPECT_EQ(arestes_de(genera_ordre({"erdos", "8", "3"})),
            "1-3 1-4 1-7 2-3 2-5 2-6 2-8 3-4 3-5 3-7 4-5 4-7 4-8 5-6 6-7 ");
  EXPECT_EQ(arestes_de(genera_ordre({"barabasi", "6", "2"})),
            "1-2 1-3 1-5 1-6 2-3 2-4 3-4 3-5 3-6 ");
}

// Options may stand before, between and after the positional arguments, which keep their own
// order: the 3 after the seed is still PARAMETRE. The seed is 2^64 - 1, the largest that fits.
TEST(GeneraXarxaArguments, OrdreCorrecta) {
  const gx::ordre o =
      gx::analitza_arguments({"-o", "x.net", "regular", "10", "--llavor",
                              "18446744073709551615", "3"});
  EXPECT_FALSE(o.ajuda);
  EXPECT_EQ(o.familia, "regular");
  EXPECT_EQ(o.nodes, 10);
  EXPECT_EQ(o.parametre, "3");
  EXPECT_EQ(o.llavor, 18446744073709551615ULL);
  EXPECT_EQ(o.fitxer_sortida, "x.net");
  // Help is accepted although NODES is missing, which without --ajuda is an error.
  EXPECT_TRUE(gx::analitza_arguments({"anell", "--ajuda"}).ajuda);
}

TEST(GeneraXarxaArguments, ErrorsNomenenLArgumentQueFalla) {
  struct cas {
    std::vector<std::string_view> arguments;
    // Must equal argument() exactly. For an unknown option or a surplus argument it is the text
    // that was typed.
    std::string culpable;
  };
  // Limits are probed from just outside: 100000001 is max_nodes + 1, and barabasi with 10^8 nodes
  // and m = 4 needs about 400 million edges, while m = 3 needs 299999994 and fits. When the edge
  // total is what overflows, NODES is blamed even if a parameter was given.
  const std::vector<cas> casos = {
      {{}, "FAMILIA"},
      {{"arbre", "5"}, "FAMILIA"},
      {{"anell"}, "NODES"},
      {{"anell", "cinc"}, "NODES"},
      {{"anell", "0"}, "NODES"},
      {{"anell", "-5"}, "NODES"},
      {{"anell", "5x"}, "NODES"},
      {{"anell", "100000001"}, "NODES"},
      {{"anell", "99999999999999999999"}, "NODES"},
      {{"anell", "5", "--llavor"}, "--llavor"},
      {{"anell", "5", "--llavor", "-1"}, "--llavor"},
      {{"anell", "5", "--llavor", "1", "--llavor", "2"}, "--llavor"},
      {{"anell", "5", "-o"}, "-o"},
      {{"anell", "5", "-o", ""}, "-o"},
      {{"anell", "5", "--nodes"}, "--nodes"},
      {{"malla", "9", "3", "sobra"}, "sobra"},
      {{"anell", "2"}, "NODES"},
      {{"anell", "5", "3"}, "PARAMETRE"},
      {{"completa", "5", "3"}, "PARAMETRE"},
      {{"completa", "1"}, "NODES"},
      {{"completa", "30000"}, "NODES"},  // 450 million edges
      {{"malla", "10"}, "PARAMETRE"},
      {{"malla", "10", "3"}, "PARAMETRE"},
      {{"malla", "10", "0"}, "PARAMETRE"},
      {{"malla", "10", "tres"}, "PARAMETRE"},
      {{"estrella", "5", "0"}, "PARAMETRE"},
      {{"estrella", "5", "6"}, "PARAMETRE"},
      {{"regular", "10"}, "PARAMETRE"},
      {{"regular", "5", "3"}, "PARAMETRE"},
      {{"regular", "5", "5"}, "PARAMETRE"},
      {{"regular", "5", "0"}, "PARAMETRE"},
      {{"regular", "10", "3000000000"}, "PARAMETRE"},
      {{"regular", "100000000", "8"}, "NODES"},
      {{"erdos", "10"}, "PARAMETRE"},
      {{"erdos", "10", "-1"}, "PARAMETRE"},
      {{"erdos", "10", "9.5"}, "PARAMETRE"},
      {{"erdos", "10", "nan"}, "PARAMETRE"},
      {{"erdos", "10", "2,5"}, "PARAMETRE"},
      {{"barabasi", "10"}, "PARAMETRE"},
      {{"barabasi", "10", "0"}, "PARAMETRE"},
      {{"barabasi", "10", "10"}, "PARAMETRE"},
      {{"barabasi", "1", "1"}, "NODES"},
      {{"barabasi", "100000000", "4"}, "NODES"},
  };
  for (const cas& c : casos) {
    std::string ordre;
    for (std::string_view a : c.arguments) ordre += std::string(a) + " ";
    try {
      // The next statement is reached only if nothing was thrown. An exception of another type is
      // not caught here, and GoogleTest reports it as a failure of the whole test.
      genera_ordre(c.arguments);
      ADD_FAILURE() << "s'ha acceptat: " << ordre;
    } catch (const gx::error_arguments& e) {
      EXPECT_EQ(e.argument(), c.culpable) << ordre << "-> " << e.what();
      const std::string missatge = e.what();
      EXPECT_TRUE(missatge.starts_with(c.culpable + ": ")) << missatge;
      // The message has to stay on one line, whatever text the user typed.
      EXPECT_EQ(missatge.find('\n'), std::string::npos) << missatge;
    }
  }
}
