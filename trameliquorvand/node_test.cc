// The agents themselves: the mailbox's order, parked agents wake when the run
// ends or stops, hand-offs in cycles and to oneself never wait forever, and a
// message lands in the receiver's mailbox exactly once.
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

// Plays `passos` on a mailbox and on a bare list used as the mailbox's
// cursor rule says (insert each arrival; take = principi, consulta,
// esborrar), and returns the sources of the messages each took, in order.
// A digit is an arrival from that source, '.' a take, '*' 70 arrivals
// (more than a block of entries) with sources 10 to 79. The digits between
// '(' and ')' are held back by one sender and handed in as one run at ')'
// (with an index of its entries from four on); '#' is 50 runs of 8 arrivals
// (sources 10 to 17), each followed by three takes, so that the sender's
// indexes go round; '@' one run of 40 (sources 20 to 59), three indexes.
// Every hand-off must say whether it found the intake empty.
std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>> juga(
    const std::string& passos) {
  std::ostringstream avisos;
  bustia b(avisos);
  bustia remitent(avisos);  // its entries carry the odd-numbered arrivals
  llista_missatge model(avisos);
  std::vector<std::int32_t> de_bustia, de_model;
  bool buida = true;  // the intake, as the model sees it
  bool retenint = false;
  bustia::entrada* cap = nullptr;
  bustia::entrada* cua = nullptr;
  std::vector<missatge> retinguts;
  auto arriba = [&](std::int32_t font) {
    missatge e;
    e.font = font;
    if (retenint) {
      bustia::entrada* n = remitent.prepara(e);
      n->seguent = cap;
      cap = n;
      if (cua == nullptr) cua = n;
      retinguts.push_back(e);
      return;
    }
    EXPECT_EQ(font % 2 == 1 ? b.posa(e, remitent) : b.posa(e), buida);
    buida = false;
    model.insertar(e);
  };
  auto entra_tanda = [&] {
    retenint = false;
    EXPECT_EQ(b.posa_tanda_indexada(
                  cap, cua, static_cast<int>(retinguts.size()), remitent),
              buida);
    buida = false;
    for (const missatge& e : retinguts) model.insertar(e);
    cap = cua = nullptr;
    retinguts.clear();
  };
  auto pren = [&] {
    missatge e;
    buida = true;  // a take moves the whole intake into the list
    if (b.pren(e)) de_bustia.push_back(e.font);
    if (!model.buida()) {
      model.principi();
      model.consulta(e);
      model.esborrar();
      de_model.push_back(e.font);
    }
  };
  for (char c : passos) {
    if (c == '(') {
      retenint = true;
    } else if (c == ')') {
      entra_tanda();
    } else if (c == '@') {
      retenint = true;
      for (std::int32_t f = 20; f < 60; ++f) arriba(f);
      entra_tanda();
    } else if (c == '#') {
      for (int k = 0; k < 50; ++k) {
        retenint = true;
        for (std::int32_t f = 10; f < 18; ++f) arriba(f);
        entra_tanda();
        for (int t = 0; t < 3; ++t) pren();
      }
    } else if (c == '*') {
      for (std::int32_t k = 10; k < 80; ++k) arriba(k);
    } else if (c != '.') {
      arriba(c - '0');
    } else {
      pren();
    }
  }
  EXPECT_EQ(avisos.str(), "");
  return {de_bustia, de_model};
}

TEST(Bustia, TakesInTheOrderOfTheListsCursorRule) {
  const std::vector<std::pair<std::string, std::vector<std::int32_t>>> casos = {
      {"..", {}},                      // empty: nothing to take
      {"1.", {1}},                     // a lone arrival
      {"12.3..", {1, 3, 2}},           // newer arrivals before older ones
      {"123..45...", {1, 2, 4, 5, 3}},
      {"1.2.3.4.", {1, 2, 3, 4}},
      {"123.45....", {1, 4, 5, 2, 3}},  // a batch while older ones wait
      {"1234.....", {1, 2, 3, 4}},     // a batch, then more takes than messages
      {"12.34.5.6..", {1, 3, 5, 6, 4}},
      // Runs handed in at once land as their hand-offs one by one would.
      {"(123)...", {1, 2, 3}},
      {"1(23).4...", {1, 4, 2, 3}},
      {"12.(34)5....", {1, 3, 4, 5, 2}},
      {"(1).(2)(34)...", {1, 2, 3, 4}},
      // From four on a run goes in with an index of its entries.
      {"(1234).....", {1, 2, 3, 4}},
      {"12.(3456)7.......", {1, 3, 4, 5, 6, 7, 2}},
      {"(1234)5(6789).3.........", {1, 3, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (const auto& [passos, esperat] : casos) {
    SCOPED_TRACE(passos);
    const auto [de_bustia, de_model] = juga(passos);
    EXPECT_EQ(de_model, esperat) << "the model itself";
    EXPECT_EQ(de_bustia, esperat);
  }
  // Batches beyond a block of entries, between and around other arrivals.
  for (const std::string& passos :
       {"*" + std::string(70, '.'), "1*." + std::string(5, '.') + "2*" +
                                        std::string(150, '.'),
        "1#" + std::string(300, '.') + "(2345)." + "#" +
            std::string(300, '.'),
        "1.2@.3@" + std::string(90, '.')}) {
    const auto [de_bustia, de_model] = juga(passos);
    EXPECT_EQ(de_bustia, de_model);
    EXPECT_GE(de_model.size(), 70u);
  }
}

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
