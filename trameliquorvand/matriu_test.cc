// The adjacency matrix: stores and closes, the lists kept through
// overwrites, the store operation's refusals, its use by the network reader,
// and the printed matrix byte for byte.
#include "trameliquorvand/matriu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "llegir_fitxer/llegir_fitxer.h"
#include "trameliquorvand/prova/execucio.h"

namespace trameliquorvand {
namespace {

using lector = llegir_fitxer::llegir_fitxer<ptt, set_mat>;

// Every value of the matrix, row after row.
std::vector<std::int32_t> tots(const tt& m) {
  std::vector<std::int32_t> v;
  for (std::int32_t i = 1; i <= m.num_nodes(); ++i)
    for (std::int32_t j = 1; j <= m.num_nodes(); ++j) v.push_back(m(i, j));
  return v;
}

std::string llegeix(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

llegir_fitxer::ruta ruta_de(const std::string& nom) {
  llegir_fitxer::ruta r;
  std::copy(nom.begin(), nom.end(), r.text.begin());
  return r;
}

TEST(Matriu, ANewMatrixIsAllZerosAndClosed) {
  tt m(3);
  EXPECT_EQ(m.num_nodes(), 3);
  EXPECT_TRUE(m.tancada());
  EXPECT_EQ(tots(m), std::vector<std::int32_t>(9, 0));
  for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(m.uns(i), 0);
  EXPECT_EQ(m.total_uns(), 0);
}

TEST(Matriu, AStoreLandsAtItsRowAndColumnOnly) {
  tt m(3);
  m.posa(2, 3, 1);
  EXPECT_FALSE(m.tancada());
  EXPECT_THROW(m.veins(2), std::logic_error) << "read before the close";
  m.tanca();
  EXPECT_EQ(tots(m), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 1, 0, 0, 0}));
  const auto veins = m.veins(2);
  EXPECT_EQ(std::vector<std::int32_t>(veins.begin(), veins.end()),
            (std::vector<std::int32_t>{3}));
}

// Stores to one row, closing after each: the last store to an element wins,
// repeated 1s count once, and a closed matrix reopens for more stores.
TEST(Matriu, TheLastStoreWinsAcrossCloses) {
  tt m(4);
  struct pas {
    std::int32_t columna, valor;
    std::vector<std::int32_t> veins;
  };
  const pas passos[] = {
      {1, 1, {1}},     // 0 -> 1
      {3, 1, {1, 3}},  // 0 -> 1
      {3, 1, {1, 3}},  // 1 -> 1 again: no double count
      {1, 0, {3}},     // 1 -> 0
      {1, 0, {3}},     // 0 -> 0
      {2, 1, {2, 3}},
      {4, 1, {2, 3, 4}},
      {3, 0, {2, 4}},
  };
  for (const pas& p : passos) {
    m.posa(2, p.columna, p.valor);
    m.tanca();
    const auto v = m.veins(2);
    ASSERT_EQ(std::vector<std::int32_t>(v.begin(), v.end()), p.veins)
        << "after storing " << p.valor << " at column " << p.columna;
    ASSERT_EQ(m.uns(2), static_cast<std::int32_t>(p.veins.size()));
  }
  // The other rows are untouched.
  EXPECT_EQ(m.uns(1), 0);
  EXPECT_EQ(m.uns(3), 0);
  EXPECT_EQ(m.uns(4), 0);
  EXPECT_EQ(m.total_uns(), 2);
}

// Within one close, stores to the same element keep their order, whatever
// the order of rows and columns around them.
TEST(Matriu, StoresBetweenTwoClosesKeepTheirOrder) {
  tt m(3);
  m.posa(3, 1, 1);
  m.posa(1, 3, 1);
  m.posa(3, 1, 0);
  m.posa(2, 2, 1);
  m.posa(1, 1, 1);
  m.posa(1, 3, 0);
  m.posa(1, 3, 1);
  m.posa(2, 2, 0);
  m.posa(2, 2, 1);
  m.tanca();
  EXPECT_EQ(tots(m), (std::vector<std::int32_t>{1, 0, 1,  //
                                                0, 1, 0,  //
                                                0, 0, 0}));
}

// Random stores of 0 and 1, repeats among them, closed now and then, held
// against a dense copy where each store overwrites: rows of a few stores
// and rows of hundreds (sorted another way), the same lists.
TEST(Matriu, RandomStoresEndAsADenseCopySays) {
  for (const std::int32_t n : {5, 40, 300}) {
    tt m(n);
    std::vector<std::int32_t> dens(static_cast<std::size_t>(n * n), 0);
    std::uint64_t x = 12345 + static_cast<std::uint64_t>(n);
    auto sorteja = [&](std::int32_t fins) {
      x = x * 6364136223846793005ULL + 1442695040888963407ULL;
      return static_cast<std::int32_t>((x >> 33) %
                                       static_cast<std::uint64_t>(fins)) +
             1;
    };
    for (int k = 0; k < 20 * n; ++k) {
      // Row 1 gets a third of the stores: a long row.
      const std::int32_t f = k % 3 == 0 ? 1 : sorteja(n);
      const std::int32_t c = sorteja(n);
      const std::int32_t v = sorteja(3) == 1 ? 0 : 1;
      m.posa(f, c, v);
      dens[static_cast<std::size_t>((f - 1) * n + (c - 1))] = v;
      if (k % (7 * n) == 0) m.tanca();
    }
    m.tanca();
    ASSERT_EQ(tots(m), dens) << n << " nodes";
    std::int64_t uns = 0;
    for (std::int32_t f = 1; f <= n; ++f) {
      const auto v = m.veins(f);
      ASSERT_TRUE(std::is_sorted(v.begin(), v.end()));
      uns += m.uns(f);
    }
    EXPECT_EQ(m.total_uns(), uns);
  }
}

TEST(Matriu, AValueOtherThanZeroOrOneIsRefused) {
  tt m(2);
  for (const std::int32_t v : {2, -1, 1234567890})
    EXPECT_THROW(m.posa(1, 2, v), std::invalid_argument) << v;
  EXPECT_TRUE(m.tancada()) << "nothing was stored";
}

TEST(SetMat, StoresAndGivesTheHandleBack) {
  tt m(2);
  EXPECT_EQ(set_mat(&m, 1, 2, 1), &m);
  m.tanca();
  EXPECT_EQ(m(1, 2), 1);
  EXPECT_EQ(m.uns(1), 1);
}

TEST(SetMat, ANullHandleIsRefused) {
  EXPECT_THROW(set_mat(nullptr, 1, 1, 1), std::out_of_range);
}

TEST(SetMat, APositionOutsideTheMatrixIsRefusedAndNothingIsStored) {
  struct posicio {
    std::int32_t fila, columna;
  };
  const posicio fora[] = {{0, 1}, {1, 0}, {4, 1},         {1, 4},
                          {0, 0}, {4, 4}, {-1, 2},        {2, -1},
                          {0, 4}, {4, 0}, {INT32_MIN, 1}, {1, INT32_MAX}};
  for (const posicio& p : fora) {
    tt m(3);
    EXPECT_THROW(set_mat(&m, p.fila, p.columna, 1), std::out_of_range)
        << p.fila << "," << p.columna;
    EXPECT_TRUE(m.tancada()) << "nothing was stored";
    EXPECT_EQ(tots(m), std::vector<std::int32_t>(9, 0))
        << p.fila << "," << p.columna;
    for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(m.uns(i), 0);
  }
}

TEST(InicialitzarMatriu, ZeroesEveryElementAndEveryCount) {
  tt m(3);
  for (std::int32_t i = 1; i <= 3; ++i)
    for (std::int32_t j = 1; j <= 3; ++j) m.posa(i, j, 1);
  m.tanca();
  llegir_fitxer::sistema_memoria fitxers;
  std::ostringstream eco;
  lector l(fitxers, eco);
  EXPECT_EQ(l.inicialitzar_matriu(3, &m), &m);
  m.tanca();
  EXPECT_EQ(tots(m), std::vector<std::int32_t>(9, 0));
  for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(m.uns(i), 0);
  EXPECT_EQ(eco.str(), "");
}

// The reader fills the real matrix: 1 both ways for every edge, the row
// counts follow, and an edge to a node past N stores nothing of its line.
TEST(LlegirAMatriu, EdgesFillBothHalvesAndTheRowCounts) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("q.net",
               "*Vertices 4\n1\n2\n3\n4\n*Edges\n1 2 \n2 3 \n3 1 \n2 4 \n");
  std::ostringstream eco;
  lector l(fitxers, eco);
  tt m(4);
  ptt p = l.inicialitzar_matriu(4, &m);
  EXPECT_EQ(l.llegir(p, ruta_de("q.net")), 4);
  m.tanca();
  EXPECT_EQ(tots(m), (std::vector<std::int32_t>{0, 1, 1, 0,  //
                                                1, 0, 1, 1,  //
                                                1, 1, 0, 0,  //
                                                0, 1, 0, 0}));
  EXPECT_EQ(m.uns(1), 2);
  EXPECT_EQ(m.uns(2), 3);
  EXPECT_EQ(m.uns(3), 2);
  EXPECT_EQ(m.uns(4), 1);
}

TEST(LlegirAMatriu, AnEdgeOutsideTheNetworkStoresNothingOfItsLine) {
  for (const char* aresta : {"2 4", "4 2", "0 1", "1 0"}) {
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa("q.net", std::string("*Vertices 3\n1\n2\n3\n*Edges\n1 2\n") +
                              aresta + "\n2 3\n");
    std::ostringstream eco;
    lector l(fitxers, eco);
    tt m(3);
    ptt p = &m;
    EXPECT_THROW(l.llegir(p, ruta_de("q.net")), base::error_programa)
        << aresta;
    m.tanca();
    EXPECT_EQ(tots(m), (std::vector<std::int32_t>{0, 1, 0, 1, 0, 0, 0, 0, 0}))
        << aresta;
    EXPECT_EQ(m.uns(2), 1) << aresta;
    EXPECT_EQ(m.uns(3), 0) << aresta;
  }
}

TEST(EscriureMatriu, ASingleNodeWithASelfLoop) {
  tt m(1);
  m.posa(1, 1, 1);
  m.tanca();
  std::ostringstream out;
  escriure_matriu(1, m, out);
  EXPECT_EQ(out.str(), "\nLA MATRIU DE ADJACENCIA ES:\n          1\n");
}

TEST(EscriureMatriu, APathOfThreeNodes) {
  tt m(3);
  for (auto [a, b] : {std::pair{1, 2}, std::pair{2, 3}}) {
    m.posa(a, b, 1);
    m.posa(b, a, 1);
  }
  m.tanca();
  std::ostringstream out;
  escriure_matriu(3, m, out);
  EXPECT_EQ(out.str(),
            "\n"
            "LA MATRIU DE ADJACENCIA ES:\n"
            "          0          1          0\n"
            "          1          0          1\n"
            "          0          1          0\n");
}

// Columns past the count printed are left out of every row.
TEST(EscriureMatriu, FewerNodesThanTheMatrixPrintsTheirColumnsOnly) {
  tt m(3);
  m.posa(1, 3, 1);
  m.posa(2, 1, 1);
  m.tanca();
  std::ostringstream out;
  escriure_matriu(2, m, out);
  EXPECT_EQ(out.str(),
            "\n"
            "LA MATRIU DE ADJACENCIA ES:\n"
            "          0          0\n"
            "          1          0\n");
  EXPECT_THROW(escriure_matriu(4, m, out), std::out_of_range);
}

// The whole console output of the program, with no message, for networks
// with self loops, repeated edges (both ways, with a weight, across lines),
// isolated nodes and a single node, against what the program printed when
// it held the matrix as an N x N table.
TEST(EscriureMatriu, TheConsoleOfSmallNetworksIsUnchanged) {
  const std::filesystem::path carpeta =
      std::filesystem::path(__FILE__).parent_path() / "testdata" / "matriu";
  int vistos = 0;
  for (const auto& f : std::filesystem::directory_iterator(carpeta)) {
    if (f.path().extension() != ".net") continue;
    SCOPED_TRACE(f.path().filename().string());
    ++vistos;
    const std::string nom = f.path().filename().string();
    std::filesystem::path esperat = f.path();
    esperat.replace_extension(".sortida");
    llegir_fitxer::sistema_memoria fitxers;
    fitxers.posa(nom, llegeix(f.path()));
    const prova::resultat_execucio r =
        prova::executa(fitxers, "0\n1\n" + nom + "\n");
    EXPECT_EQ(r.estat, 0) << r.errors;
    EXPECT_EQ(r.sortida, llegeix(esperat));
  }
  EXPECT_EQ(vistos, 4);
}

}  // namespace
}  // namespace trameliquorvand
