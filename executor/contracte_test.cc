// What executor.h promises, held against every executor: one suite, run on
// each entry of a table of executor factories (the pool with one and with
// several workers, and a thread per agent). Wakes are never lost, whoever
// makes them; a body runs on one thread at a time and sees what its last
// turn wrote; a stale wake never resumes an agent without work; espera()
// returns only once every body returned, after acabat(); a job runs once and
// its exception reaches the driver; the end wakes every parked agent; only
// an executor of shared workers offers the capability of lots. What only the
// pool promises (its order with one worker, its lots, steals and rings) is
// in piscina_test.cc and cua_torns_test.cc.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "executor/executor.h"
#include "executor/fils.h"
#include "executor/piscina.h"
#include "executor/prova_agents.h"

namespace execucio {
namespace {

using prova::agent_prova;
using prova::agents_prova;
using prova::anell;
using prova::espera_feina;

struct fabrica {
  std::string nom;
  std::function<std::unique_ptr<executor>()> fes;
  unsigned treballadors;  // shared workers; 0: a thread per agent
};

std::ostream& operator<<(std::ostream& o, const fabrica& f) {
  return o << f.nom;
}

fabrica de_piscina(unsigned n) {
  return {"piscina_" + std::to_string(n),
          [n] { return std::make_unique<piscina>(n); }, n};
}

const fabrica kExecutors[] = {
    de_piscina(1),
    de_piscina(2),
    de_piscina(8),
    {"fil_per_agent", [] { return std::make_unique<executor_fils>(); }, 0},
};

class Contracte : public testing::TestWithParam<fabrica> {
 protected:
  std::unique_ptr<executor> fes() const { return GetParam().fes(); }
};

INSTANTIATE_TEST_SUITE_P(
    Executors, Contracte, testing::ValuesIn(kExecutors),
    [](const testing::TestParamInfo<fabrica>& i) { return i.param.nom; });

TEST_P(Contracte, TokensGoRoundUntilTheEnd) {
  struct cas {
    int agents, fitxes, salt;
    long maxim;
    bool en_lot;
  };
  for (const cas& c : std::vector<cas>{{1, 1, 1, 1000, false},
                                       {50, 10, 7, 20000, true},
                                       {2, 1, 1, 20000, false},
                                       {300, 1, 1, 5000, true},
                                       {300, 200, 13, 50000, false}}) {
    SCOPED_TRACE(testing::Message() << c.agents << " agents"
                                    << (c.en_lot ? ", in one lot" : ""));
    auto x = fes();
    anell r;
    r.corre(*x, c.agents, c.fitxes, c.maxim, c.salt, c.en_lot);
    // Every body returned, after exactly the hand-offs asked for (one
    // more is counted by each token that found the end).
    EXPECT_EQ(r.acabats.load(), c.agents);
    EXPECT_GE(r.salts.load(), c.maxim);
    EXPECT_LE(r.salts.load(), c.maxim + c.fitxes);
  }
}

// Agents started latent, from a list or as one array: on the pool only
// those a token reaches get a body (at their first turn) and the others end
// at the end without one; a thread per agent makes every body at the start.
// Either way espera() returns with every body returned and acabat() called
// for every agent.
TEST_P(Contracte, LatentAgentsGetABodyAtTheirFirstWakeOrEndWithoutOne) {
  struct cas {
    int agents, fitxes;
    long maxim;
  };
  for (const bool en_tira : {false, true}) {
    SCOPED_TRACE(en_tira ? "as one array" : "from a list");
    for (const cas& c : std::vector<cas>{{100, 1, 20}, {300, 5, 2000}}) {
      SCOPED_TRACE(testing::Message() << c.agents << " agents, " << c.fitxes
                                      << " tokens");
      auto x = fes();
      anell r;
      r.corre(*x, c.agents, c.fitxes, c.maxim, 1,
              en_tira ? anell::inici_agents::latents_en_tira
                      : anell::inici_agents::latents);
      EXPECT_EQ(r.acabats.load(), r.cossos.load());  // every body returned
      EXPECT_EQ(r.acabats_.load(), c.agents);
      EXPECT_GE(r.salts.load(), c.maxim);
      if (GetParam().treballadors == 0) {
        EXPECT_EQ(r.cossos.load(), c.agents);
      } else if (c.fitxes == 1) {
        // One token, agent k handing it to k + 1: the hops reached agents
        // 0 .. maxim - 1.
        EXPECT_EQ(r.cossos.load(), c.maxim);
      }
    }
    // A run whose end comes before any wake: no body at all on the pool.
    auto x = fes();
    anell r;
    r.inicia_latents(*x, 10, 1, 1, en_tira);
    r.fi.store(true);
    x->desperta_tots();
    x->espera();
    EXPECT_EQ(r.acabats_.load(), 10);
    EXPECT_EQ(r.cossos.load(), GetParam().treballadors == 0 ? 10 : 0);
  }
}

// Bodies that return to rest: each wake of a resting agent makes a new
// body, no token is lost between one body and the next, and every agent
// ends once (acabat()), at rest or not. A thread per agent lets none rest.
TEST_P(Contracte, AgentsAtRestGetANewBodyAtEachWake) {
  struct cas {
    int agents, fitxes;
    long maxim;
  };
  for (const cas& c : std::vector<cas>{{10, 1, 1000}, {300, 5, 20000}}) {
    SCOPED_TRACE(testing::Message() << c.agents << " agents, " << c.fitxes
                                    << " tokens");
    auto x = fes();
    anell r;
    r.corre(*x, c.agents, c.fitxes, c.maxim, 1,
            anell::inici_agents::latents_que_reposen);
    EXPECT_GE(r.salts.load(), c.maxim);
    EXPECT_EQ(r.acabats_.load(), c.agents);
    // Every body made returned, to rest or to end.
    EXPECT_EQ(r.cossos.load(), r.repos.load() + r.acabats.load());
    if (!x->admet_repos()) {
      EXPECT_EQ(r.repos.load(), 0);
    } else if (c.fitxes == 1) {
      // One token: a body for each hand-off, each but the last at rest
      // after it.
      EXPECT_EQ(r.cossos.load(), c.maxim);
      EXPECT_EQ(r.repos.load(), c.maxim - 1);
    } else {
      EXPECT_GT(r.cossos.load(), c.agents);
    }
  }
}

// Agents that count the tokens they take; outside threads hand them tokens
// and wake them (any thread may), and the agent that takes the last one
// ends the run. A lost wake leaves a token untaken and espera() never
// returns. Each body also checks that it runs on one thread at a time, that
// it is resumed only with work (a stale wake parks it again), and that what
// its last turn wrote, in plain memory, is what its next turn reads.
struct comptadors {
  static constexpr int kAgents = 8;
  static constexpr int kFils = 4;
  static constexpr int kFitxesPerFil = 3000;
  static constexpr int kTotal = kFils * kFitxesPerFil;

  std::atomic<bool> fi{false};
  std::vector<std::unique_ptr<agent_prova>> agents = agents_prova(kAgents, fi);
  std::atomic<int> presos{0};
  std::atomic<int> sense_feina{0};  // resumed while te_feina() was false
  std::atomic<int> dos_alhora{0};   // a turn began while another ran
  std::atomic<int> mal_vist{0};     // a turn read what the last did not write
  std::vector<std::atomic<bool>> dins =
      std::vector<std::atomic<bool>>(kAgents);

  // co_await espera{a, *this}: as espera_feina, checking te_feina() when
  // resumed.
  struct espera {
    agent_prova& a;
    comptadors& c;
    bool await_ready() const { return a.te_feina(); }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const {
      if (!a.te_feina()) c.sense_feina.fetch_add(1);
    }
  };

  cos cos_agent(int k, executor& x) {
    agent_prova& a = *agents[static_cast<std::size_t>(k)];
    std::atomic<bool>& d = dins[static_cast<std::size_t>(k)];
    long torns = 0;  // plain: only this body's turns touch it
    long vistos = 0;
    for (;;) {
      d.store(false, std::memory_order_relaxed);
      co_await espera{a, *this};
      if (d.exchange(true, std::memory_order_relaxed)) dos_alhora.fetch_add(1);
      if (torns != vistos) mal_vist.fetch_add(1);
      ++torns;
      vistos = torns;
      if (fi.load(std::memory_order_seq_cst)) break;
      const int n = a.fitxes.exchange(0, std::memory_order_seq_cst);
      if (n > 0 && presos.fetch_add(n) + n == kTotal) {
        fi.store(true, std::memory_order_seq_cst);
        x.desperta_tots();
        break;
      }
    }
    d.store(false, std::memory_order_relaxed);
  }

  // Starts the agents, then `kFils` threads that each hand out their tokens
  // one at a time and, when `espuris`, also wake agents that have none.
  void corre(executor& x, bool espuris) {
    for (int k = 0; k < kAgents; ++k)
      x.inicia(*agents[static_cast<std::size_t>(k)], cos_agent(k, x));
    std::vector<std::thread> fils;
    for (int f = 0; f < kFils; ++f)
      fils.emplace_back([&, f] {
        for (int i = 0; i < kFitxesPerFil; ++i) {
          agent_prova& a =
              *agents[static_cast<std::size_t>((f * 3 + i) % kAgents)];
          a.fitxes.fetch_add(1, std::memory_order_seq_cst);
          x.desperta(a);
          if (espuris)
            x.desperta(*agents[static_cast<std::size_t>((f + i) % kAgents)]);
        }
      });
    for (std::thread& f : fils) f.join();
    x.espera();
  }
};

// Every token taken, one body at a time, each resumed only with work and
// seeing what its last turn wrote.
void comprova_comptadors(executor& x, bool espuris) {
  comptadors c;
  c.corre(x, espuris);
  EXPECT_EQ(c.presos.load(), comptadors::kTotal);
  EXPECT_EQ(c.dos_alhora.load(), 0);
  EXPECT_EQ(c.mal_vist.load(), 0);
  EXPECT_EQ(c.sense_feina.load(), 0);
}

TEST_P(Contracte, AWakeFromAnyThreadIsNeverLost) {
  comprova_comptadors(*fes(), false);
}

TEST_P(Contracte, AStaleWakeNeverResumesAnAgentWithoutWork) {
  // Every other wake finds no work: its agent took it, or never had any.
  comprova_comptadors(*fes(), true);
}

// An agent that counts, in acabat(), the bodies that have returned.
struct agent_acabat final : agent {
  std::atomic<int> fitxes{0};
  std::atomic<int>* acabats = nullptr;
  bool tornat = false;  // the body has run its last line
  bool tornat_abans = false;  // acabat() found tornat
  bool te_feina() const override {
    return fitxes.load(std::memory_order_seq_cst) > 0;
  }
  void acabat() override {
    // On the thread that ran the body's last turn.
    tornat_abans = tornat;
    acabats->fetch_add(1);
  }
};

// Takes `fitxes` tokens, handing each one on to `seguent`, then returns.
cos cos_acabat(agent_acabat& a, int fitxes, std::atomic<int>& retornats,
               executor& x, agent_acabat* seguent) {
  struct espera {
    agent_acabat& a;
    bool await_ready() const { return a.te_feina(); }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
  };
  for (int presos = 0; presos < fitxes;) {
    co_await espera{a};
    const int n = a.fitxes.exchange(0, std::memory_order_seq_cst);
    presos += n;
    if (seguent != nullptr) {
      seguent->fitxes.fetch_add(n, std::memory_order_seq_cst);
      x.desperta(*seguent);
    }
  }
  a.tornat = true;
  retornats.fetch_add(1);
}

TEST_P(Contracte, EsperaReturnsOnlyOnceEveryBodyReturnedAfterItsAcabat) {
  for (const bool destructor : {false, true}) {
    SCOPED_TRACE(destructor ? "the destructor waits" : "espera() waits");
    constexpr int kAgents = 100;
    constexpr int kFitxes = 20;
    std::atomic<int> retornats{0};
    std::atomic<int> acabats{0};
    std::vector<std::unique_ptr<agent_acabat>> agents;
    for (int k = 0; k < kAgents; ++k) {
      agents.push_back(std::make_unique<agent_acabat>());
      agents.back()->acabats = &acabats;
    }
    auto x = fes();
    // Agent k hands agent k + 1 every token it takes: the last ones end
    // well after the first, and nothing else wakes them.
    for (int k = 0; k < kAgents; ++k)
      x->inicia(*agents[static_cast<std::size_t>(k)],
                cos_acabat(*agents[static_cast<std::size_t>(k)], kFitxes,
                           retornats, *x,
                           k + 1 < kAgents
                               ? agents[static_cast<std::size_t>(k + 1)].get()
                               : nullptr));
    x->executa([&] {
      for (int t = 0; t < kFitxes; ++t) {
        agents[0]->fitxes.fetch_add(1, std::memory_order_seq_cst);
        x->desperta(*agents[0]);
      }
    });
    if (destructor)
      x.reset();
    else
      x->espera();
    EXPECT_EQ(retornats.load(), kAgents);
    EXPECT_EQ(acabats.load(), kAgents);
    for (const auto& a : agents) EXPECT_TRUE(a->tornat_abans);
  }
}

TEST_P(Contracte, AJobRunsOnceAndItsExceptionIsThrownToTheDriver) {
  auto x = fes();
  EXPECT_THROW(x->executa([] { throw std::runtime_error("no"); }),
               std::runtime_error);
  int fet = 0;
  x->executa([&] { ++fet; });
  EXPECT_EQ(fet, 1);
}

TEST_P(Contracte, TheEndWakesEveryParkedAgentAndNoBodiesStopAtOnce) {
  { auto buit = fes(); }  // no body ever: the destructor still returns
  auto x = fes();
  anell r;
  r.fes_agents(100);
  for (int k = 0; k < 100; ++k)
    x->inicia(*r.agents[static_cast<std::size_t>(k)],
              r.cos_agent(k, 1, 1, *x));
  x->executa([] {});
  EXPECT_EQ(r.acabats.load(), 0);  // nobody has work
  r.fi.store(true, std::memory_order_seq_cst);
  x->desperta_tots();  // from outside the agents
  x->espera();
  EXPECT_EQ(r.acabats.load(), 100);
  EXPECT_EQ(r.salts.load(), 0);
}

TEST_P(Contracte, OnlySharedWorkersOfferTheCapabilityOfLots) {
  auto x = fes();
  capacitat_lots* lots = x->lots();
  const unsigned n = GetParam().treballadors;
  if (n == 0) {
    EXPECT_EQ(lots, nullptr);
    return;
  }
  ASSERT_NE(lots, nullptr);
  EXPECT_EQ(x->lots(), lots);  // the same for the executor's life
  EXPECT_EQ(lots->num_treballadors(), n);
  EXPECT_EQ(lots->un_sol_fil(), n == 1);
  EXPECT_EQ(lots->treballador_actual(), -1);  // the driver is no worker
  int w = -2;
  x->executa([&] { w = lots->treballador_actual(); });
  EXPECT_GE(w, 0);
  EXPECT_LT(w, static_cast<int>(n));
}

}  // namespace
}  // namespace execucio
