// Delivery accounting: the monitor's figures after each delivery, the trace
// line, the last-delivery test, and deliveries made at the same moment.
#include "trameliquorvand/comptabilitat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <latch>
#include <sstream>
#include <thread>
#include <vector>

#include "trameliquorvand/consola.h"
#include "trameliquorvand/repartiment.h"

namespace trameliquorvand {
namespace {

class Comptabilitat : public ::testing::Test {
 protected:
  estat_simulacio& nou(std::int32_t missatges, std::int32_t nodes) {
    sim_ = std::make_unique<estat_simulacio>(missatges, nodes, 1, random_,
                                             sortida_);
    return *sim_;
  }
  static missatge amb_distancia(std::int64_t d) {
    missatge e;
    e.dist_max = d;
    return e;
  }

  aleatori::generador random_{1};
  std::ostringstream sortida_;
  std::unique_ptr<estat_simulacio> sim_;
};

TEST_F(Comptabilitat, FirstDeliveryOfFive) {
  estat_simulacio& sim = nou(5, 7);
  resultat& c = sim.llista_resultats(7);
  lliuraments_pendents p;
  lliura(sim, 7, amb_distancia(3), c, p);  // no other thread: made at once
  EXPECT_EQ(dades::get_mis_circulant(sim.dades), 4);
  EXPECT_EQ(dades::get_mis_rebuts(sim.dades), 1);
  EXPECT_EQ(dades::get_distancia_maxima(sim.dades), 3);
  EXPECT_EQ(dades::get_distancia_mitjana_ant(sim.dades), 3);
  EXPECT_EQ(dades::get_distancia_mitjana(sim.dades), 3.0f);
  EXPECT_EQ(c.mis_desti, 1);
  EXPECT_EQ(sortida_.str(), "REP UN MISSATGE PER A ELL          7\n");
  EXPECT_FALSE(sim.acabada());
  EXPECT_EQ(sim.darrer(), 0);
}

TEST_F(Comptabilitat, TheLastDeliveryRecordsItselfAndEndsTheRun) {
  estat_simulacio& sim = nou(3, 12);
  resultat& c = sim.llista_resultats(12);
  lliuraments_pendents p;
  lliura(sim, 12, amb_distancia(2), c, p);
  lliura(sim, 12, amb_distancia(0), c, p);
  EXPECT_EQ(dades::get_distancia_mitjana(sim.dades), 1.0f);
  EXPECT_FALSE(sim.acabada());
  lliura(sim, 12, amb_distancia(5), c, p);  // the last one
  EXPECT_EQ(dades::get_distancia_maxima(sim.dades), 5);
  EXPECT_EQ(dades::get_distancia_mitjana_ant(sim.dades), 7);
  EXPECT_EQ(dades::get_distancia_mitjana(sim.dades), 7.0f / 3.0f);
  EXPECT_TRUE(sim.acabada());
  EXPECT_EQ(sim.darrer(), 12);
  // The copy of the summary the last delivery takes is the monitor's.
  const figures_finals& f = sim.figures();
  EXPECT_EQ(f.circulant, 0);
  EXPECT_EQ(f.rebuts, 3);
  EXPECT_EQ(f.distancia_maxima, 5);
  EXPECT_EQ(f.suma_distancies, 7);
  EXPECT_EQ(f.distancia_mitjana, 7.0f / 3.0f);
  EXPECT_EQ(c.mis_desti, 3);
  const std::string traca = "REP UN MISSATGE PER A ELL         12\n";
  EXPECT_EQ(sortida_.str(), traca + traca + traca);
}

// A delivery another process made and counted in its own row of the node:
// made here at the monitor, with its trace line, and counted in no row.
TEST_F(Comptabilitat, ADeliveryFromAnotherProcessIsMadeButNotCountedInARow) {
  estat_simulacio& sim = nou(2, 3);
  lliuraments_pendents p;
  lliura_de_fora(sim, 2, amb_distancia(4), p);
  EXPECT_EQ(dades::get_mis_rebuts(sim.dades), 1);
  EXPECT_EQ(dades::get_distancia_maxima(sim.dades), 4);
  EXPECT_EQ(sortida_.str(), "REP UN MISSATGE PER A ELL          2\n");
  for (std::int32_t k = 1; k <= 3; ++k)
    EXPECT_EQ(sim.llista_resultats(k).mis_desti, 0) << k;
  lliura_de_fora(sim, 3, amb_distancia(1), p);  // the last one ends the run
  EXPECT_TRUE(sim.acabada());
  EXPECT_EQ(sim.darrer(), 3);
}

TEST_F(Comptabilitat, DistancesBeyond32BitsAccumulateWithoutWrapping) {
  estat_simulacio& sim = nou(2, 1);
  resultat& c = sim.llista_resultats(1);
  lliuraments_pendents p;
  lliura(sim, 1, amb_distancia(2'000'000'000), c, p);
  lliura(sim, 1, amb_distancia(2'000'000'000), c, p);
  EXPECT_EQ(dades::get_distancia_mitjana_ant(sim.dades), 4'000'000'000);
  EXPECT_EQ(dades::get_distancia_mitjana(sim.dades), 2e9f);
}

// Many agents delivering at once: every delivery is made exactly once, whole,
// by whichever thread holds the lock; the last one records itself once and
// ends the run. Each agent goes on without waiting for its own.
TEST_F(Comptabilitat, DeliveriesAtTheSameMomentAreAllMadeOnce) {
  constexpr int kFils = 8, kPerFil = 500;
  estat_simulacio& sim = nou(kFils * kPerFil, kFils);
  std::latch sortida(kFils);
  std::vector<std::thread> fils;
  // As a node's: they outlive every delivery queued in them.
  std::vector<lliuraments_pendents> pendents(kFils);
  for (int f = 0; f < kFils; ++f)
    fils.emplace_back([&, f] {
      resultat& c = sim.llista_resultats(f + 1);  // only this thread's
      sortida.arrive_and_wait();
      for (int i = 0; i < kPerFil; ++i)
        lliura(sim, f + 1, amb_distancia(f), c, pendents[f]);
      EXPECT_EQ(c.mis_desti, kPerFil);
    });
  for (auto& f : fils) f.join();
  EXPECT_EQ(dades::get_mis_rebuts(sim.dades), kFils * kPerFil);
  EXPECT_EQ(dades::get_mis_circulant(sim.dades), 0);
  EXPECT_EQ(dades::get_distancia_maxima(sim.dades), kFils - 1);
  EXPECT_EQ(dades::get_distancia_mitjana_ant(sim.dades),
            kPerFil * (kFils * (kFils - 1) / 2));
  EXPECT_TRUE(sim.acabada());
  EXPECT_GE(sim.darrer(), 1);
  EXPECT_LE(sim.darrer(), kFils);
  EXPECT_EQ(sim.figures().rebuts, kFils * kPerFil);
  EXPECT_EQ(sim.figures().circulant, 0);
  // Trace lines are whole, never mixed with one another, one per delivery,
  // and each node's count is its own.
  std::istringstream in(sortida_.str());
  std::string linia;
  std::vector<int> per_node(kFils + 1, 0);
  int linies = 0;
  while (std::getline(in, linia)) {
    ++linies;
    ASSERT_EQ(linia.substr(0, 25), kTraca);
    ASSERT_EQ(linia.size(), 36u);
    ++per_node[std::stoi(linia.substr(25))];
  }
  EXPECT_EQ(linies, kFils * kPerFil);
  for (int f = 1; f <= kFils; ++f) EXPECT_EQ(per_node[f], kPerFil) << f;
}

// Spread over processes, a process without the monitor sends each delivery
// and loss to the one that keeps it: one queued at the local monitor is
// never counted by the run, which then never ends. The message's number
// goes with it when its record names it, so the monitor's process can
// record the message's end.
class LliuramentsFora : public sortida_remota {
 public:
  struct crida {
    std::int32_t id;
    std::int64_t distancia;
    std::int32_t missatge;
    bool perdut;
    bool operator==(const crida&) const = default;
  };
  void passa(missatge&, std::int32_t) override { ADD_FAILURE(); }
  void lliura(std::int32_t id, std::int64_t distancia, std::int32_t missatge,
              bool perdut) override {
    crides.push_back({id, distancia, missatge, perdut});
  }
  std::vector<crida> crides;
};

TEST(ComptabilitatRepartida, DeliveriesAndLossesGoToTheMonitorsProcess) {
  enum class via { fila, perdua };
  const struct {
    via v;
    std::int64_t distancia;
    std::int32_t numero;  // the number its record holds; 0: no record
    LliuramentsFora::crida esperada;
  } casos[] = {
      {via::fila, 4, 0, {2, 4, 0, false}},
      {via::perdua, 5, 0, {2, 5, 0, true}},
      {via::fila, 4, 1, {2, 4, 1, false}},
      {via::perdua, 5, 9, {2, 5, 9, true}},
  };
  for (const auto& cas : casos) {
    SCOPED_TRACE(static_cast<int>(cas.v));
    aleatori::generador random{1};
    std::ostringstream sortida;
    LliuramentsFora fora;
    // Nodes 2 and 3 here, node 1 on process 0.
    const bloc_mapa blocs[] = {{.propis = 0b110, .abans = 0}};
    const std::int32_t nodes[] = {2, 3};
    estat_simulacio sim(1, 3, 1, random, sortida, nullptr, 0,
                        {.agents = mapa_agents(blocs, nodes),
                         .totes_les_files = false,
                         .remot = &fora,
                         .lliuraments_fora = true});
    missatge e;
    e.dist_max = cas.distancia;
    if (cas.numero != 0) posa_rec(e, obte_rec(3, cas.numero));
    lliuraments_pendents p;
    switch (cas.v) {
      case via::fila:
        lliura(sim, 2, e, sim.llista_resultats(2), p);
        EXPECT_EQ(sim.llista_resultats(2).mis_desti, 1);
        break;
      case via::perdua:
        perd(sim, 2, e, p);
        break;
    }
    EXPECT_EQ(fora.crides, std::vector<LliuramentsFora::crida>{cas.esperada});
    torna_rec(rec_de(e));
    // Nothing reached the monitor here: no trace line, the run goes on.
    EXPECT_EQ(sortida.str(), "");
    EXPECT_EQ(dades::get_mis_rebuts(sim.dades), 0);
    EXPECT_FALSE(sim.acabada());
  }
}

}  // namespace
}  // namespace trameliquorvand
