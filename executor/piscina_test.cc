// The pool: bodies that park and are woken run to their end on any number of
// workers, wakes are never lost, one worker runs everything in one order
// fixed by the bodies, and a job runs after the first turns before it.
#include "executor/piscina.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace execucio {
namespace {

// An agent whose work is a count of tokens handed to it.
struct agent_prova final : agent {
  std::atomic<int> fitxes{0};
  const std::atomic<bool>* fi = nullptr;
  bool te_feina() const override {
    return fitxes.load(std::memory_order_seq_cst) > 0 ||
           fi->load(std::memory_order_seq_cst);
  }
};

struct espera_feina {
  agent_prova& a;
  bool await_ready() const { return a.te_feina(); }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};

// A ring of agents passing tokens on to the next one, or `salt` agents
// ahead, until `maxim` hand-offs have been made.
struct anell {
  std::vector<std::unique_ptr<agent_prova>> agents;
  std::atomic<bool> fi{false};
  std::atomic<long> salts{0};
  std::atomic<int> acabats{0};
  std::vector<int> torns;  // agent of each turn; kept only with one worker
  bool registra = false;

  cos cos_agent(int k, long maxim, int salt, executor& x) {
    agent_prova& a = *agents[k];
    if (registra) torns.push_back(k);
    for (;;) {
      co_await espera_feina{a};
      if (registra) torns.push_back(k);
      if (fi.load(std::memory_order_seq_cst)) break;
      for (int n = a.fitxes.exchange(0); n > 0; --n) {
        if (salts.fetch_add(1) + 1 >= maxim) {
          fi.store(true, std::memory_order_seq_cst);
          x.desperta_tots();
          break;
        }
        agent_prova& b = *agents[(k + salt) % agents.size()];
        b.fitxes.fetch_add(1, std::memory_order_seq_cst);
        x.desperta(b);
      }
    }
    acabats.fetch_add(1);
  }

  // Starts `n` agents, one by one or all in one lot, then a job that hands
  // `fitxes` tokens to agent 0.
  void corre(executor& x, int n, int fitxes, long maxim, int salt = 1,
             bool en_lot = false) {
    for (int k = 0; k < n; ++k) {
      agents.push_back(std::make_unique<agent_prova>());
      agents.back()->fi = &fi;
    }
    if (en_lot) {
      std::vector<inici> lot;
      for (int k = 0; k < n; ++k)
        lot.push_back({agents[k].get(), cos_agent(k, maxim, salt, x)});
      std::size_t iniciats = 0;
      x.inicia_lot(lot, iniciats);
      EXPECT_EQ(iniciats, lot.size());
    } else {
      for (int k = 0; k < n; ++k)
        x.inicia(*agents[k], cos_agent(k, maxim, salt, x));
    }
    x.executa([&] {
      if (registra) torns.push_back(-1);
      agents[0]->fitxes.fetch_add(fitxes, std::memory_order_seq_cst);
      x.desperta(*agents[0]);
    });
    x.espera();
  }
};

TEST(Piscina, TokensGoRoundUntilTheEndOnAnyNumberOfWorkers) {
  struct cas {
    unsigned treballadors;
    int agents, fitxes, salt;
    long maxim;
    bool en_lot;
  };
  for (const cas& c : std::vector<cas>{{1, 1, 1, 1, 1000, false},
                                       {1, 50, 10, 7, 20000, true},
                                       {2, 2, 1, 1, 20000, false},
                                       {4, 300, 1, 1, 5000, true},
                                       {8, 300, 200, 13, 50000, false},
                                       {16, 1000, 1000, 1, 50000, false},
                                       {16, 3000, 10, 1, 20000, true}}) {
    SCOPED_TRACE(testing::Message() << c.treballadors << " workers, "
                                    << c.agents << " agents"
                                    << (c.en_lot ? ", in one lot" : ""));
    piscina x(c.treballadors);
    EXPECT_EQ(x.treballadors(), c.treballadors);
    anell r;
    r.corre(x, c.agents, c.fitxes, c.maxim, c.salt, c.en_lot);
    // Every body returned, after exactly the hand-offs asked for (one
    // more is counted by each token that found the end).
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

TEST(Piscina, AJobsExceptionIsThrownToTheDriver) {
  piscina x(3);
  EXPECT_THROW(x.executa([] { throw std::runtime_error("no"); }),
               std::runtime_error);
  int fet = 0;
  x.executa([&] { ++fet; });
  EXPECT_EQ(fet, 1);
}

TEST(Piscina, ParkedAgentsEndWhenToldAndThePoolStopsWithNoBodies) {
  { piscina buida(4); }  // no body ever: the destructor still stops
  piscina x(1);
  anell r;
  for (int k = 0; k < 100; ++k) {
    r.agents.push_back(std::make_unique<agent_prova>());
    r.agents.back()->fi = &r.fi;
  }
  for (int k = 0; k < 100; ++k)
    x.inicia(*r.agents[k], r.cos_agent(k, 1, 1, x));
  x.executa([] {});  // one worker: every first turn has run, all are parked
  EXPECT_EQ(r.acabats.load(), 0);
  r.fi.store(true, std::memory_order_seq_cst);
  x.desperta_tots();  // from outside the pool
  x.espera();
  EXPECT_EQ(r.acabats.load(), 100);
  EXPECT_EQ(r.salts.load(), 0);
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
