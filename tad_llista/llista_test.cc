// The cursor list: order of insertion, the cursor's walk and its end, removal
// at the cursor, the mailbox order, the memory error line where there is no
// current element, and node reuse checked against a plain model of the list.
#include "tad_llista/llista.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tad_llista {
namespace {

struct element {
  int valor = 0;
  std::string nom;
};

void copiar(const element& e1, element& e2) {
  e2.valor = e1.valor;
  e2.nom = e1.nom;
}

using llista_prova = llista<element, copiar>;

constexpr char kAvis[] = "Error relacionat amb memoria\n";

element el(int v) { return {v, "e" + std::to_string(v)}; }

class Llista : public ::testing::Test {
 protected:
  // The element the list holds at the cursor; fails the test if none.
  int actual() {
    element e{-999, "sense"};
    l_.consulta(e);
    EXPECT_EQ(e.nom, "e" + std::to_string(e.valor));
    return e.valor;
  }
  void insereix(std::initializer_list<int> vs) {
    for (int v : vs) l_.insertar(el(v));
  }

  std::ostringstream avisos_;
  llista_prova l_{avisos_};
};

TEST_F(Llista, ANewListIsEmptyAndAtItsEnd) {
  EXPECT_TRUE(l_.buida());
  EXPECT_TRUE(l_.final());
  EXPECT_EQ(l_.num_elems(), 0);
  EXPECT_EQ(avisos_.str(), "");
}

TEST_F(Llista, ElementsAreWalkedInInsertionOrderUpToTheEnd) {
  insereix({1, 2, 3});
  EXPECT_EQ(l_.num_elems(), 3);
  EXPECT_FALSE(l_.buida());
  l_.principi();
  EXPECT_FALSE(l_.final());
  EXPECT_EQ(actual(), 1);
  l_.avançar();
  EXPECT_EQ(actual(), 2);
  l_.avançar();
  EXPECT_EQ(actual(), 3);
  l_.avançar();
  EXPECT_TRUE(l_.final());
  l_.avançar();  // past the end: nothing moves
  EXPECT_TRUE(l_.final());
  EXPECT_EQ(l_.num_elems(), 3);
  l_.principi();
  EXPECT_EQ(actual(), 1);
  EXPECT_EQ(avisos_.str(), "");
}

TEST_F(Llista, TheCursorRestsAfterTheElementJustInserted) {
  insereix({1});
  // Not empty, yet at its end: the new element is behind the cursor.
  EXPECT_FALSE(l_.buida());
  EXPECT_TRUE(l_.final());
  l_.principi();
  insereix({0});  // goes in front of 1 and the cursor stays on 1
  EXPECT_FALSE(l_.final());
  EXPECT_EQ(actual(), 1);
  l_.principi();
  EXPECT_EQ(actual(), 0);
}

TEST_F(Llista, RemovingMakesTheNextElementCurrent) {
  insereix({1, 2});
  l_.principi();
  l_.esborrar();
  EXPECT_EQ(l_.num_elems(), 1);
  EXPECT_EQ(actual(), 2);
  l_.principi();
  EXPECT_EQ(actual(), 2);
  l_.avançar();
  EXPECT_TRUE(l_.final());
}

TEST_F(Llista, AMailboxTakesNewArrivalsAheadOfOlderOnes) {
  insereix({1, 2});
  l_.principi();
  EXPECT_EQ(actual(), 1);
  l_.esborrar();
  insereix({3});
  l_.principi();
  EXPECT_EQ(actual(), 3);
  l_.avançar();
  EXPECT_EQ(actual(), 2);
  l_.avançar();
  EXPECT_TRUE(l_.final());
  EXPECT_EQ(l_.num_elems(), 2);
}

// Nodes the caller holds go in and come out where insertar and esborrar
// would put and take copies, mixed with the list's own nodes, and come back
// as the very nodes handed in.
TEST_F(Llista, NodesHandedInAreLinkedAndHandedBackWhereCopiesWouldBe) {
  llista_prova::node propis[3];
  for (int k = 0; k < 3; ++k) propis[k].info = el(10 + k);
  l_.insereix_node(&propis[0]);
  insereix({1});
  l_.insereix_node(&propis[1]);
  l_.principi();
  EXPECT_EQ(l_.extreu_node(), &propis[0]);
  EXPECT_EQ(actual(), 1);
  l_.esborrar();
  l_.insereix_node(&propis[2]);  // after the cursor: before 11
  EXPECT_EQ(l_.num_elems(), 2);
  l_.principi();
  EXPECT_EQ(actual(), 12);
  l_.avançar();
  EXPECT_EQ(actual(), 11);
  l_.principi();
  EXPECT_EQ(l_.extreu_node(), &propis[2]);
  EXPECT_EQ(l_.extreu_node(), &propis[1]);
  EXPECT_TRUE(l_.buida());
  EXPECT_EQ(avisos_.str(), "");
  EXPECT_EQ(l_.extreu_node(), nullptr);  // none left: the error line
  EXPECT_EQ(avisos_.str(), kAvis);
}

TEST_F(Llista, RemovingTheLastElementEmptiesTheListWhereverTheCursorWas) {
  // Removed from the front, one after the other.
  insereix({1, 2});
  l_.principi();
  l_.esborrar();
  l_.esborrar();
  EXPECT_TRUE(l_.buida());
  EXPECT_TRUE(l_.final());
  EXPECT_EQ(l_.num_elems(), 0);
  // The tail removed first, then the head from the front.
  insereix({1, 2});
  l_.principi();
  l_.avançar();
  l_.esborrar();
  EXPECT_TRUE(l_.final());
  EXPECT_FALSE(l_.buida());
  l_.principi();
  l_.esborrar();
  EXPECT_TRUE(l_.buida());
  EXPECT_EQ(l_.num_elems(), 0);
  EXPECT_EQ(avisos_.str(), "");
}

TEST_F(Llista, RemovingFromAnEmptyListWarnsOnceAndChangesNothing) {
  l_.esborrar();
  EXPECT_EQ(avisos_.str(), kAvis);
  EXPECT_TRUE(l_.buida());
  EXPECT_TRUE(l_.final());
  EXPECT_EQ(l_.num_elems(), 0);
  // The list still works afterwards.
  insereix({7});
  l_.principi();
  EXPECT_EQ(actual(), 7);
  EXPECT_EQ(l_.num_elems(), 1);
}

TEST_F(Llista, RemovingAtTheEndOfAFullListWarnsAndChangesNothing) {
  insereix({1, 2});
  l_.esborrar();  // the cursor is past 2
  EXPECT_EQ(avisos_.str(), kAvis);
  EXPECT_EQ(l_.num_elems(), 2);
  l_.principi();
  EXPECT_EQ(actual(), 1);
  l_.avançar();
  EXPECT_EQ(actual(), 2);
}

TEST_F(Llista, ReadingAtTheEndWarnsAndLeavesTheRecordAsItWas) {
  element e{42, "intacte"};
  l_.consulta(e);
  EXPECT_EQ(avisos_.str(), kAvis);
  EXPECT_EQ(e.valor, 42);
  EXPECT_EQ(e.nom, "intacte");
  insereix({1});
  l_.consulta(e);  // at the end of a list that is not empty
  EXPECT_EQ(avisos_.str(), std::string(kAvis) + kAvis);
  EXPECT_EQ(e.valor, 42);
  EXPECT_EQ(e.nom, "intacte");
}

TEST(LlistaAvisos, TheWarningGoesToTheStreamGivenAtConstruction) {
  std::ostringstream una, altra;
  llista_prova a(una), b(altra);
  a.esborrar();
  EXPECT_EQ(una.str(), kAvis);
  EXPECT_EQ(altra.str(), "");
}

// Random inserts, removals and walks, with long runs of each so the list
// grows past several blocks of nodes and empties again; after every step it
// must agree with a vector and a cursor index doing the same.
TEST(LlistaModel, ManyInsertAndRemoveCyclesKeepTheContentsRight) {
  std::ostringstream avisos;
  llista_prova l(avisos);
  std::vector<int> model;
  std::size_t cursor = 0;  // index of the current element; size() = the end
  int avisos_esperats = 0;
  int seguent = 0;
  std::mt19937 gen(5);
  for (int fase = 0; fase < 12; ++fase) {
    const bool creix = fase % 2 == 0;
    for (int pas = 0; pas < 400; ++pas) {
      const int op = static_cast<int>(gen() % 10);
      if (op < (creix ? 5 : 1)) {
        l.insertar(el(seguent));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(cursor),
                     seguent);
        ++cursor;
        ++seguent;
      } else if (op < 6) {
        l.esborrar();
        if (cursor == model.size())
          ++avisos_esperats;
        else
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(cursor));
      } else if (op < 8) {
        l.principi();
        cursor = 0;
      } else if (op < 9) {
        l.avançar();
        if (cursor < model.size()) ++cursor;
      } else {
        element e{-1, "cap"};
        l.consulta(e);
        if (cursor == model.size()) {
          ++avisos_esperats;
          ASSERT_EQ(e.valor, -1);
        } else {
          ASSERT_EQ(e.valor, model[cursor]);
          ASSERT_EQ(e.nom, "e" + std::to_string(model[cursor]));
        }
      }
      ASSERT_EQ(l.num_elems(), static_cast<std::int64_t>(model.size()))
          << "phase " << fase << " step " << pas;
      ASSERT_EQ(l.buida(), model.empty());
      ASSERT_EQ(l.final(), cursor == model.size());
    }
    // A full walk shows every element in order.
    std::vector<int> vist;
    for (l.principi(); !l.final(); l.avançar()) {
      element e;
      l.consulta(e);
      vist.push_back(e.valor);
    }
    cursor = model.size();
    ASSERT_EQ(vist, model) << "phase " << fase;
  }
  std::string esperat;
  for (int i = 0; i < avisos_esperats; ++i) esperat += kAvis;
  EXPECT_EQ(avisos.str(), esperat);
}

}  // namespace
}  // namespace tad_llista
