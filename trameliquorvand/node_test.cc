// The agents themselves: parked agents wake when the run ends or stops,
// hand-offs in cycles and to oneself never wait forever, and a message lands
// in the receiver's mailbox exactly once; on the pool an agent with an empty
// mailbox rests and its frame is reused. The mailbox's own order is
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

// On the pool an agent rests when its mailbox is empty, its frame given
// back: a lone message's walk over more agents than one slab of frames holds
// needs one slab, where a body kept by every agent it reached would need
// more. Its row still gets every hand-off passed on.
TEST(AgentsEnRepos, ALoneWalkReusesOneFrameAfterAnother) {
  constexpr std::int32_t kFulles = 40'000;
  tt estrella(kFulles + 1);  // node 1 the centre
  for (std::int32_t f = 2; f <= kFulles + 1; ++f) {
    estrella.posa(1, f, 1);
    estrella.posa(f, 1, 1);
  }
  estrella.tanca();
  aleatori::generador random(3);
  std::ostringstream sortida;
  estat_simulacio sim(1, kFulles + 1, 1, random, sortida);
  grup_agents agents(sim, estrella, {.tipus = tipus_executor::piscina,
                                     .treballadors = 1});
  agents.inicia();
  missatge e;
  e.font = 2;
  e.desti = kFulles + 1;
  agents.executa([&] { sim.p(2).rep(e); });
  agents.espera();
  ASSERT_FALSE(sim.error());
  std::int64_t passos = 0;
  std::int32_t tocats = 0;
  for (std::int32_t k = 1; k <= kFulles + 1; ++k) {
    const resultat& f = sim.llista_resultats(k);
    passos += f.mis_intermediari;
    if (f.mis_intermediari > 0 || f.mis_desti > 0) ++tocats;
  }
  EXPECT_EQ(sim.llista_resultats(kFulles + 1).mis_desti, 1);
  // Under protocol 1 every hand-off is a pass, counted in the row of the
  // agent that made it: as many as the delivered message's hops.
  EXPECT_EQ(passos, dades::get_distancia_maxima(sim.dades));
  ASSERT_GT(tocats,
            static_cast<std::int32_t>(base::arena_blocs::kBlocsPerLlesca));
  EXPECT_EQ(agents.llesques_de_marcs(), 1u);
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
