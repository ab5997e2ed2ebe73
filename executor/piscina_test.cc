// The pool: bodies that park and are woken run to their end on any number of
// workers, wakes are never lost, one worker runs everything in one order
// fixed by the bodies, and a job runs after the first turns before it.
#include "executor/piscina.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "executor/prova_agents.h"

namespace execucio {
namespace {

using prova::agent_prova;
using prova::anell;
using prova::espera_feina;

// The contract's ring (contracte_test.cc) on more workers and thousands of
// agents, which the workers' steals spread.
TEST(Piscina, TokensGoRoundOnManyWorkersAndThousandsOfAgents) {
  struct cas {
    unsigned treballadors;
    int agents, fitxes, salt;
    long maxim;
    bool en_lot;
  };
  for (const cas& c : std::vector<cas>{{4, 300, 1, 1, 5000, true},
                                       {16, 1000, 1000, 1, 50000, false},
                                       {16, 3000, 10, 1, 20000, true}}) {
    SCOPED_TRACE(testing::Message() << c.treballadors << " workers, "
                                    << c.agents << " agents"
                                    << (c.en_lot ? ", in one lot" : ""));
    piscina x(c.treballadors);
    EXPECT_EQ(x.treballadors(), c.treballadors);
    anell r;
    r.corre(x, c.agents, c.fitxes, c.maxim, c.salt, c.en_lot);
    EXPECT_EQ(r.acabats.load(), c.agents);
    EXPECT_GE(r.salts.load(), c.maxim);
    EXPECT_LE(r.salts.load(), c.maxim + c.fitxes);
  }
}

TEST(Piscina, OneWorkerRunsEverythingInTheSameOrder) {
  auto torns = [](bool en_lot) {
    piscina x(1);
    anell r;
    r.registra = true;
    r.corre(x, 40, 5, 3000, 3, en_lot);
    return r.torns;
  };
  const std::vector<int> primer = torns(false);
  ASSERT_GT(primer.size(), 42u);
  // First turns in the order started, then the job, then the agent it woke.
  for (int k = 0; k < 40; ++k) EXPECT_EQ(primer[k], k);
  EXPECT_EQ(primer[40], -1);
  EXPECT_EQ(primer[41], 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(torns(false), primer);
  // Started in one lot, the same turns.
  EXPECT_EQ(torns(true), primer);
}

// The agents one turn makes runnable: with one worker they run in the order
// made so, before those the run's end wakes; with several (and more of
// them than a lot holds) every one of them runs.
struct despertador_prova {
  static constexpr int kAgents =
      3 * static_cast<int>(piscina::kLotDespertats) + 1;
  // Agent 0, handed a token, wakes the upper half of the others, last one
  // first. With one worker it then ends the run and the turns are recorded
  // in order; with several, the last woken agent to run ends it. `vists`
  // counts the agents that ran holding a token.
  static std::vector<int> corre(unsigned treballadors, std::atomic<int>& vists);
};

std::vector<int> despertador_prova::corre(unsigned treballadors,
                                          std::atomic<int>& vists) {
  piscina x(treballadors);
  std::atomic<bool> fi{false};
  std::vector<std::unique_ptr<agent_prova>> agents;
  for (int k = 0; k < kAgents; ++k) {
    agents.push_back(std::make_unique<agent_prova>());
    agents.back()->fi = &fi;
  }
  std::vector<int> torns;
  auto cos_agent = [&](int k) -> cos {
    agent_prova& a = *agents[k];
    while (!fi.load(std::memory_order_seq_cst)) {
      co_await espera_feina{a};
      if (a.fitxes.exchange(0, std::memory_order_seq_cst) > 0 &&
          vists.fetch_add(1) + 1 == 1 + kAgents / 2 && treballadors > 1) {
        // The last of them ends the run; one left in a lot would never run,
        // and the driver's wait would hang.
        fi.store(true, std::memory_order_seq_cst);
        x.desperta_tots();
      }
      if (treballadors == 1) torns.push_back(k);
      if (k != 0 || fi.load(std::memory_order_seq_cst)) continue;
      for (int j = kAgents - 1; j > kAgents / 2; --j) {
        agents[j]->fitxes.store(1, std::memory_order_seq_cst);
        x.desperta(*agents[j]);
      }
      if (treballadors > 1) continue;
      fi.store(true, std::memory_order_seq_cst);
      x.desperta_tots();
    }
  };
  for (int k = 0; k < kAgents; ++k) x.inicia(*agents[k], cos_agent(k));
  x.executa([&] {
    agents[0]->fitxes.store(1, std::memory_order_seq_cst);
    x.desperta(*agents[0]);
  });
  x.espera();
  return torns;
}

TEST(Piscina, OneWorkerRunsTheAgentsATurnWokeInTheOrderWoken) {
  constexpr int kAgents = despertador_prova::kAgents;
  std::atomic<int> vists{0};
  const std::vector<int> torns = despertador_prova::corre(1, vists);
  std::vector<int> esperat = {0};
  for (int j = kAgents - 1; j > kAgents / 2; --j) esperat.push_back(j);
  for (int j = 1; j <= kAgents / 2; ++j) esperat.push_back(j);
  EXPECT_EQ(torns, esperat);
}

TEST(Piscina, SeveralWorkersRunEveryAgentATurnWoke) {
  for (unsigned treballadors : {2u, 4u, 8u}) {
    std::atomic<int> vists{0};
    despertador_prova::corre(treballadors, vists);
    EXPECT_EQ(vists.load(), 1 + despertador_prova::kAgents / 2)
        << treballadors << " workers";
  }
}

// Agents that each leave, with the worker that runs their one turn, the wake
// of a parked agent of their own, for the pool's completa() to make: nothing
// else ever wakes those.
struct pendents_prova final : pendents {
  explicit pendents_prova(piscina& x) : x(x), deixats(x.treballadors()) {}

  void completa(unsigned w) override {
    if (x.treballador_actual() != static_cast<int>(w) || en_torn)
      mal_lloc.store(true);
    if (!deixats[w].empty()) torns_en_completar.store(torns.load());
    for (agent_prova* b : deixats[w]) {
      b->fitxes.store(1, std::memory_order_seq_cst);
      x.desperta(*b);
    }
    deixats[w].clear();
  }

  cos deixa(agent_prova& b) {
    en_torn = true;
    const int w = x.treballador_actual();
    if (w < 0) mal_lloc.store(true);
    if (w >= 0) deixats[static_cast<std::size_t>(w)].push_back(&b);
    en_torn = false;
    co_return;
  }
  cos espera(agent_prova& b) {
    co_await espera_feina{b};
    torns.fetch_add(1);
  }
  cos un_torn() {
    torns.fetch_add(1);
    co_return;
  }

  piscina& x;
  std::vector<std::vector<agent_prova*>> deixats;  // worker w's on its thread
  static thread_local bool en_torn;
  std::atomic<bool> mal_lloc{false};
  std::atomic<int> torns{0};  // turns of un_torn() and espera() so far
  // torns when completa() last found a wake left.
  std::atomic<int> torns_en_completar{-1};
};
thread_local bool pendents_prova::en_torn = false;

TEST(Piscina, AWorkerCompletesWhatItsTurnsLeftBeforeItIdles) {
  for (unsigned treballadors : {1u, 2u, 4u, 8u}) {
    SCOPED_TRACE(testing::Message() << treballadors << " workers");
    constexpr int kParells = 500;
    auto pool = std::make_unique<piscina>(treballadors);
    piscina& x = *pool;
    pendents_prova p(x);
    x.vincula_pendents(p);
    std::atomic<bool> fi{false};
    std::vector<std::unique_ptr<agent_prova>> agents;
    for (int k = 0; k < 2 * kParells; ++k) {
      agents.push_back(std::make_unique<agent_prova>());
      agents.back()->fi = &fi;
    }
    for (int k = 0; k < kParells; ++k)
      x.inicia(*agents[2 * k], p.espera(*agents[2 * k]));
    for (int k = 0; k < kParells; ++k)
      x.inicia(*agents[2 * k + 1], p.deixa(*agents[2 * k]));
    // Returns only once every parked agent was woken: by completa(), on the
    // worker that ran the turn that left it, outside any turn.
    x.espera();
    pool.reset();  // its idle workers call p until they stop
    EXPECT_EQ(p.torns.load(), kParells);
    EXPECT_FALSE(p.mal_lloc.load());
  }
}

TEST(Piscina, WhatATurnLeftIsCompletedWhileItsWorkerIsStillBusy) {
  // One worker: the agent that leaves a wake runs before 300 agents of one
  // turn each, which the worker takes 64 at a time. The wake is made within
  // kTornsPerCompletar turns, long before the worker's queue runs out: a
  // busy receiver on another worker would find its messages that soon.
  constexpr int kUnTorn = 300;
  auto pool = std::make_unique<piscina>(1);
  piscina& x = *pool;
  pendents_prova p(x);
  x.vincula_pendents(p);
  std::atomic<bool> fi{false};
  std::vector<std::unique_ptr<agent_prova>> agents;
  for (int k = 0; k < 2 + kUnTorn; ++k) {
    agents.push_back(std::make_unique<agent_prova>());
    agents.back()->fi = &fi;
  }
  std::vector<inici> lot;
  lot.push_back({agents[0].get(), p.espera(*agents[0])});
  lot.push_back({agents[1].get(), p.deixa(*agents[0])});
  for (int k = 0; k < kUnTorn; ++k)
    lot.push_back({agents[2 + k].get(), p.un_torn()});
  std::size_t iniciats = 0;
  x.inicia_lot(lot, iniciats);
  x.espera();
  pool.reset();
  ASSERT_EQ(p.torns.load(), kUnTorn + 1);
  EXPECT_GE(p.torns_en_completar.load(), 0);
  EXPECT_LE(p.torns_en_completar.load(),
            static_cast<int>(piscina::kTornsPerCompletar));
}

// A latent agent whose body cannot be made ends at that first turn, with
// acabat() and without a body; the others, never woken, end at the end.
TEST(Piscina, ALatentAgentWhoseBodyCannotBeMadeEndsThere) {
  for (unsigned treballadors : {1u, 4u}) {
    SCOPED_TRACE(testing::Message() << treballadors << " workers");
    piscina x(treballadors);
    anell r;
    r.inicia_latents(x, 3, 100, 1);
    r.agents[1]->latent = []() -> cos { throw std::bad_alloc(); };
    x.executa([&] {
      r.agents[1]->fitxes.fetch_add(1, std::memory_order_seq_cst);
      x.desperta(*r.agents[1]);
    });
    // Its end is counted by the worker that took it: only the two agents
    // never woken are left for the end to end.
    while (r.acabats_.load() < 1) std::this_thread::yield();
    r.fi.store(true, std::memory_order_seq_cst);
    x.desperta_tots();
    x.espera();
    EXPECT_EQ(r.acabats_.load(), 3);
    EXPECT_EQ(r.cossos.load(), 0);
    EXPECT_EQ(r.acabats.load(), 0);  // no body ran
  }
}

TEST(Piscina, AWorkerThatCannotStartStopsTheOnesThatDid) {
  for (const int falla_a : {1, 3}) {
    SCOPED_TRACE("worker " + std::to_string(falla_a) + " refused");
    int iniciats = 0;
    std::atomic<int> acabats{0};
    auto inicia = [&](std::function<void()> cos) {
      if (++iniciats == falla_a)
        throw std::system_error(
            std::make_error_code(std::errc::resource_unavailable_try_again),
            "fil refusat");
      return std::thread([&acabats, cos = std::move(cos)] {
        cos();
        ++acabats;
      });
    };
    EXPECT_THROW(piscina(4, inicia), std::system_error);
    // The constructor has joined every worker it started: each has left
    // its loop (a thread left running would also end the test binary).
    EXPECT_EQ(acabats.load(), falla_a - 1);
  }
}

#ifdef __GLIBC__
// By default the workers are threads of inicia_fil_pila_petita, on stacks of
// its own size: a worker's end then gives no stack back to the system.
TEST(Piscina, WorkersRunOnTheSmallStacks) {
  std::size_t pila = 0;
  {
    piscina x(2);
    x.executa([&] {
      pthread_attr_t a;
      if (pthread_getattr_np(pthread_self(), &a) == 0) {
        pthread_attr_getstacksize(&a, &pila);
        pthread_attr_destroy(&a);
      }
    });
  }
  EXPECT_GE(pila, kMidaPila);
  EXPECT_LT(pila, 2 * kMidaPila);
}
#endif

}  // namespace
}  // namespace execucio
