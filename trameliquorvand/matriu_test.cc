// The adjacency matrix: stores, the count of 1s per row kept through
// overwrites, the store operation's refusals, its use by the network reader,
// and the printed matrix byte for byte.
#include "trameliquorvand/matriu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "llegir_fitxer/llegir_fitxer.h"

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

llegir_fitxer::ruta ruta_de(const std::string& nom) {
  llegir_fitxer::ruta r;
  std::copy(nom.begin(), nom.end(), r.text.begin());
  return r;
}

TEST(Matriu, ANewMatrixIsAllZeros) {
  tt m(3);
  EXPECT_EQ(m.num_nodes(), 3);
  EXPECT_EQ(tots(m), std::vector<std::int32_t>(9, 0));
  for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(m.uns(i), 0);
}

TEST(Matriu, AStoreLandsAtItsRowAndColumnOnly) {
  tt m(3);
  m.posa(2, 3, 1);
  EXPECT_EQ(tots(m), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 1, 0, 0, 0}));
  const auto fila = m.fila(2);
  EXPECT_EQ(std::vector<std::int32_t>(fila.begin(), fila.end()),
            (std::vector<std::int32_t>{0, 0, 1}));
}

TEST(Matriu, TheCountOfOnesFollowsOverwrites) {
  tt m(4);
  struct pas {
    std::int32_t columna, valor, uns_esperats;
  };
  const pas passos[] = {
      {1, 1, 1},  // 0 -> 1
      {3, 1, 2},  // 0 -> 1
      {3, 1, 2},  // 1 -> 1 again: no double count
      {1, 0, 1},  // 1 -> 0
      {1, 0, 1},  // 0 -> 0
      {2, 2, 1},  // a value other than 1 is not counted
      {2, 1, 2},  // 2 -> 1
      {3, 5, 1},  // 1 -> 5
      {4, 1, 2},
  };
  for (const pas& p : passos) {
    m.posa(2, p.columna, p.valor);
    ASSERT_EQ(m.uns(2), p.uns_esperats)
        << "after storing " << p.valor << " at column " << p.columna;
  }
  // The other rows are untouched.
  EXPECT_EQ(m.uns(1), 0);
  EXPECT_EQ(m.uns(3), 0);
  EXPECT_EQ(m.uns(4), 0);
}

TEST(SetMat, StoresAndGivesTheHandleBack) {
  tt m(2);
  EXPECT_EQ(set_mat(&m, 1, 2, 1), &m);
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
    EXPECT_EQ(tots(m), std::vector<std::int32_t>(9, 0))
        << p.fila << "," << p.columna;
    for (std::int32_t i = 1; i <= 3; ++i) EXPECT_EQ(m.uns(i), 0);
  }
}

TEST(InicialitzarMatriu, ZeroesEveryElementAndEveryCount) {
  tt m(3);
  for (std::int32_t i = 1; i <= 3; ++i)
    for (std::int32_t j = 1; j <= 3; ++j) m.posa(i, j, i == j ? 7 : 1);
  llegir_fitxer::sistema_memoria fitxers;
  std::ostringstream eco;
  lector l(fitxers, eco);
  EXPECT_EQ(l.inicialitzar_matriu(3, &m), &m);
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
    EXPECT_EQ(tots(m), (std::vector<std::int32_t>{0, 1, 0, 1, 0, 0, 0, 0, 0}))
        << aresta;
    EXPECT_EQ(m.uns(2), 1) << aresta;
    EXPECT_EQ(m.uns(3), 0) << aresta;
  }
}

TEST(EscriureMatriu, ASingleNodeWithASelfLoop) {
  tt m(1);
  m.posa(1, 1, 1);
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
  std::ostringstream out;
  escriure_matriu(3, m, out);
  EXPECT_EQ(out.str(),
            "\n"
            "LA MATRIU DE ADJACENCIA ES:\n"
            "          0          1          0\n"
            "          1          0          1\n"
            "          0          1          0\n");
}

TEST(EscriureMatriu, ValuesAreRightAlignedInElevenCharacters) {
  tt m(2);
  m.posa(1, 2, 1234567890);
  m.posa(2, 1, -5);
  std::ostringstream out;
  escriure_matriu(2, m, out);
  EXPECT_EQ(out.str(),
            "\n"
            "LA MATRIU DE ADJACENCIA ES:\n"
            "          0 1234567890\n"
            "         -5          0\n");
}

}  // namespace
}  // namespace trameliquorvand
