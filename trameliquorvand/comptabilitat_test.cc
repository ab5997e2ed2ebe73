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

namespace trameliquorvand {
namespace {

class Comptabilitat : public ::testing::Test {
 protected:
  estat_simulacio& nou(std::int32_t missatges, std::int32_t nodes) {
    sim_ = std::make_unique<estat_simulacio>(missatges, nodes, 1, random_,
                                             sortida_, entrada_, fitxers_);
    return *sim_;
  }
  static missatge amb_distancia(std::int64_t d) {
    missatge e;
    e.dist_max = d;
    return e;
  }

  aleatori::generador random_{1};
  std::ostringstream sortida_;
  std::istringstream text_entrada_;
  entrada_consola entrada_{text_entrada_};
  llegir_fitxer::sistema_memoria fitxers_;
  std::unique_ptr<estat_simulacio> sim_;
};

TEST_F(Comptabilitat, FirstDeliveryOfFive) {
  estat_simulacio& sim = nou(5, 7);
  comptadors_node c;
  EXPECT_FALSE(lliura(sim, 7, amb_distancia(3), c));
  EXPECT_EQ(dades::get_mis_circulant(sim.dades), 4);
  EXPECT_EQ(dades::get_mis_rebuts(sim.dades), 1);
  EXPECT_EQ(dades::get_distancia_maxima(sim.dades), 3);
  EXPECT_EQ(dades::get_distancia_mitjana_ant(sim.dades), 3);
  EXPECT_EQ(dades::get_distancia_mitjana(sim.dades), 3.0f);
  EXPECT_EQ(c.m_cir, 4);
  EXPECT_EQ(c.m_reb, 1);
  EXPECT_EQ(c.mis_desti, 1);
  EXPECT_EQ(sortida_.str(), "REP UN MISSATGE PER A ELL          7\n");
}

TEST_F(Comptabilitat, SuccessiveDeliveriesKeepMaximumSumAndAverage) {
  estat_simulacio& sim = nou(3, 12);
  comptadors_node c;
  EXPECT_FALSE(lliura(sim, 12, amb_distancia(2), c));
  EXPECT_FALSE(lliura(sim, 12, amb_distancia(0), c));
  EXPECT_EQ(dades::get_distancia_mitjana(sim.dades), 1.0f);
  EXPECT_TRUE(lliura(sim, 12, amb_distancia(5), c));  // the last one
  EXPECT_EQ(dades::get_distancia_maxima(sim.dades), 5);
  EXPECT_EQ(dades::get_distancia_mitjana_ant(sim.dades), 7);
  EXPECT_EQ(dades::get_distancia_mitjana(sim.dades), 7.0f / 3.0f);
  EXPECT_EQ(c.m_cir, 0);
  EXPECT_EQ(c.mis_desti, 3);
  const std::string traca = "REP UN MISSATGE PER A ELL         12\n";
  EXPECT_EQ(sortida_.str(), traca + traca + traca);
}

TEST_F(Comptabilitat, CountsReachOnlyTheNodesOwnRowWhenPublished) {
  estat_simulacio& sim = nou(1, 3);
  comptadors_node c;
  compta_origen(c);
  compta_pas(c);
  compta_pas(c);
  lliura(sim, 2, amb_distancia(1), c);
  EXPECT_EQ(sim.llista_resultats(2).mis_intermediari, 0) << "before publica";
  publica(sim, 2, c);
  EXPECT_EQ(sim.llista_resultats(2).mis_origen, 1);
  EXPECT_EQ(sim.llista_resultats(2).mis_desti, 1);
  EXPECT_EQ(sim.llista_resultats(2).mis_intermediari, 2);
  EXPECT_EQ(sim.llista_resultats(1).mis_intermediari, 0);
  EXPECT_EQ(sim.llista_resultats(3).mis_origen, 0);
}

TEST_F(Comptabilitat, DistancesBeyond32BitsAccumulateWithoutWrapping) {
  estat_simulacio& sim = nou(2, 1);
  comptadors_node c;
  lliura(sim, 1, amb_distancia(2'000'000'000), c);
  lliura(sim, 1, amb_distancia(2'000'000'000), c);
  EXPECT_EQ(dades::get_distancia_mitjana_ant(sim.dades), 4'000'000'000);
  EXPECT_EQ(dades::get_distancia_mitjana(sim.dades), 2e9f);
}

TEST_F(Comptabilitat, DeliveriesAtTheSameMomentAreAllCounted) {
  constexpr int kFils = 8, kPerFil = 500;
  estat_simulacio& sim = nou(kFils * kPerFil, kFils);
  std::latch sortida(kFils);
  std::vector<std::thread> fils;
  std::vector<int> ultims(kFils, 0);
  // The received count each delivery left in its own agent's counters.
  std::vector<std::vector<std::int64_t>> rebuts(kFils);
  for (int f = 0; f < kFils; ++f)
    fils.emplace_back([&, f] {
      comptadors_node c;
      sortida.arrive_and_wait();
      for (int i = 0; i < kPerFil; ++i) {
        ultims[f] += lliura(sim, f + 1, amb_distancia(f), c);
        rebuts[f].push_back(c.m_reb);
        ASSERT_EQ(c.m_cir, kFils * kPerFil - c.m_reb);
        ASSERT_EQ(c.mis_desti, i + 1);
      }
    });
  for (auto& f : fils) f.join();
  // Each agent's deliveries got rising places in the one sequence, and the
  // places of all of them are 1..N, each once.
  std::vector<std::int64_t> tots;
  for (const auto& r : rebuts) {
    EXPECT_TRUE(std::is_sorted(r.begin(), r.end()));
    tots.insert(tots.end(), r.begin(), r.end());
  }
  std::sort(tots.begin(), tots.end());
  for (std::size_t k = 0; k < tots.size(); ++k)
    ASSERT_EQ(tots[k], static_cast<std::int64_t>(k) + 1);
  EXPECT_EQ(dades::get_mis_rebuts(sim.dades), kFils * kPerFil);
  EXPECT_EQ(dades::get_mis_circulant(sim.dades), 0);
  EXPECT_EQ(dades::get_distancia_maxima(sim.dades), kFils - 1);
  EXPECT_EQ(dades::get_distancia_mitjana_ant(sim.dades),
            kPerFil * (kFils * (kFils - 1) / 2));
  int total_ultims = 0;
  for (int u : ultims) total_ultims += u;
  EXPECT_EQ(total_ultims, 1);  // exactly one delivery is the last
  // Trace lines are whole: never mixed with one another.
  std::istringstream in(sortida_.str());
  std::string linia;
  int linies = 0;
  while (std::getline(in, linia)) {
    ++linies;
    ASSERT_EQ(linia.substr(0, 25), kTraca);
    ASSERT_EQ(linia.size(), 36u);
  }
  EXPECT_EQ(linies, kFils * kPerFil);
}

}  // namespace
}  // namespace trameliquorvand
