// The agents themselves: parked agents wake when the run ends or stops,
// hand-offs in cycles and to oneself never wait forever, and a message lands
// in the receiver's mailbox exactly once. The mailbox's own order is
// bustia_test.cc's.
#include "trameliquorvand/node.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "trameliquorvand/agents.h"
#include "trameliquorvand/consola.h"
#include "trameliquorvand/prova/execucio.h"

namespace trameliquorvand {
namespace {

class Agents : public ::testing::Test {
 protected:
  tt matriu_{3};
  aleatori::generador random_{1};
  std::ostringstream sortida_;
  opcions_executor opcions_ = prova::opcions_de_prova();
};

TEST_F(Agents, ParkedAgentsEndWhenTheRunIsStopped) {
  matriu_.posa(1, 2, 1);
  matriu_.posa(2, 1, 1);
  matriu_.tanca();
  estat_simulacio sim(4, 3, 1, random_, sortida_);
  grup_agents agents(sim, matriu_, opcions_);
  agents.inicia();
  sim.espera_arrencades();
  EXPECT_EQ(sim.llista_resultats(1).rang, 1);
  EXPECT_EQ(sim.llista_resultats(3).id, 3);
  // No message ever comes: without the stop the agents would wait forever.
  sim.falla("aturada de prova");
  agents.espera();
  EXPECT_EQ(sim.error(), "aturada de prova");
  EXPECT_EQ(sortida_.str(), "");
}

TEST_F(Agents, AHandedMessageIsDeliveredOnceAndTheRunEnds) {
  matriu_.posa(1, 2, 1);
  matriu_.posa(2, 1, 1);
  matriu_.tanca();
  estat_simulacio sim(1, 3, 2, random_, sortida_);
  grup_agents agents(sim, matriu_, opcions_);
  agents.inicia();
  missatge e;
  e.font = 1;
  e.desti = 2;
  agents.executa([&] { sim.p(1).rep(e); });
  agents.espera();  // ends by itself after the one delivery
  EXPECT_FALSE(sim.error());
  EXPECT_EQ(dades::get_mis_rebuts(sim.dades), 1);
  EXPECT_EQ(sim.llista_resultats(2).mis_desti, 1);
  EXPECT_EQ(sim.llista_resultats(1).mis_origen, 1);
  EXPECT_EQ(sim.darrer(), 2);
}

TEST(AgentsEnCicle, HandOffsToOneselfAndAroundARingNeverDeadlock) {
  // Node 1 has a self loop, so the random walk hands messages to itself; the
  // ring keeps every agent handing to its neighbours at the same time.
  const std::string xarxa =
      prova::xarxa(4, {{1, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 1}});
  for (std::int32_t protocol : {1, 2}) {
    const auto r = prova::executa_xarxa(xarxa, 3000, protocol, 11);
    EXPECT_EQ(r.estat, 0) << r.errors;
    EXPECT_TRUE(r.resultats);
  }
}

}  // namespace
}  // namespace trameliquorvand
