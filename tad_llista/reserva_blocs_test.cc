// The block reserve behind the lists: distinct nodes across many blocks,
// given-back nodes reused, and nodes given back to another reserve.
#include "tad_llista/reserva_blocs.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tad_llista {
namespace {

struct node_prova {
  int valor = 0;
  node_prova* seguent = nullptr;
};

TEST(ReservaBlocs, HandsOutDistinctNodesAndReusesThoseGivenBack) {
  reserva_blocs<node_prova, 8> r;
  std::vector<node_prova*> obtinguts;
  std::set<node_prova*> diferents;
  for (int i = 0; i < 50; ++i) {  // seven blocks
    node_prova* n = r.obte();
    n->valor = i;
    obtinguts.push_back(n);
    diferents.insert(n);
  }
  EXPECT_EQ(diferents.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(obtinguts[i]->valor, i);
  r.allibera(obtinguts[10]);
  r.allibera(obtinguts[20]);
  EXPECT_EQ(r.obte(), obtinguts[20]);
  EXPECT_EQ(r.obte(), obtinguts[10]);
}

TEST(ReservaBlocs, ANodeGivenBackToAnotherReserveIsHandedOutThere) {
  reserva_blocs<node_prova, 4> a, b;
  node_prova* n = a.obte();
  b.allibera(n);
  EXPECT_EQ(b.obte(), n);
}

}  // namespace
}  // namespace tad_llista
