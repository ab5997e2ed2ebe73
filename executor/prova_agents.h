// Test agents for the executors' tests (contracte_test.cc, piscina_test.cc):
// agents whose work is a count of tokens, and a ring of them passing tokens
// on until a number of hand-offs has been made.
#ifndef EXECUTOR_PROVA_AGENTS_H_
#define EXECUTOR_PROVA_AGENTS_H_

#include <gtest/gtest.h>

#include <atomic>
#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "executor/executor.h"

namespace execucio::prova {

// An agent whose work is a count of tokens handed to it, or the end `fi`.
// Started latent, its body is `latent()`; `cossos` counts the bodies made
// so, `acabats` the calls of acabat(). With `reposa` its body returns to
// rest while the run goes on.
struct agent_prova final : agent {
  std::atomic<int> fitxes{0};
  const std::atomic<bool>* fi = nullptr;
  std::function<cos()> latent;
  std::atomic<int>* cossos = nullptr;
  std::atomic<int>* acabats = nullptr;
  bool reposa = false;
  bool en_repos() const override {
    return reposa && !fi->load(std::memory_order_seq_cst);
  }
  bool te_feina() const override {
    return fitxes.load(std::memory_order_seq_cst) > 0 ||
           fi->load(std::memory_order_seq_cst);
  }
  cos fes_cos() override {
    cos c = latent();
    cossos->fetch_add(1);
    return c;
  }
  void acabat() override {
    if (acabats != nullptr) acabats->fetch_add(1);
  }
};

// co_await espera_feina{a}: suspends until `a` has work.
struct espera_feina {
  agent_prova& a;
  bool await_ready() const { return a.te_feina(); }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};

// `n` agents that end with `fi`.
inline std::vector<std::unique_ptr<agent_prova>> agents_prova(
    int n, const std::atomic<bool>& fi) {
  std::vector<std::unique_ptr<agent_prova>> v;
  for (int k = 0; k < n; ++k) {
    v.push_back(std::make_unique<agent_prova>());
    v.back()->fi = &fi;
  }
  return v;
}

// A ring of agents passing tokens on to the next one, or `salt` agents
// ahead, until `maxim` hand-offs have been made.
struct anell {
  // Agent k is *agents[k]; they live in `propis`, or in the array `tira`
  // when they are started latent as one array (executor::inicia_latents of
  // a tira_agents).
  std::vector<agent_prova*> agents;
  std::vector<std::unique_ptr<agent_prova>> propis;
  std::unique_ptr<agent_prova[]> tira;
  std::atomic<bool> fi{false};
  std::atomic<long> salts{0};
  std::atomic<int> acabats{0};
  std::vector<int> torns;  // agent of each turn; kept only with one worker
  bool registra = false;

  // Agent k hands its `n` tokens on to agent k + salt, one hop each, until
  // the maxim-th hop, which ends the run.
  void passa(int k, int n, long maxim, int salt, executor& x) {
    for (; n > 0; --n) {
      if (salts.fetch_add(1) + 1 >= maxim) {
        fi.store(true, std::memory_order_seq_cst);
        x.desperta_tots();
        return;
      }
      agent_prova& b =
          *agents[(static_cast<std::size_t>(k + salt)) % agents.size()];
      b.fitxes.fetch_add(1, std::memory_order_seq_cst);
      x.desperta(b);
    }
  }

  cos cos_agent(int k, long maxim, int salt, executor& x) {
    agent_prova& a = *agents[static_cast<std::size_t>(k)];
    if (registra) torns.push_back(k);
    for (;;) {
      co_await espera_feina{a};
      if (registra) torns.push_back(k);
      if (fi.load(std::memory_order_seq_cst)) break;
      passa(k, a.fitxes.exchange(0), maxim, salt, x);
    }
    acabats.fetch_add(1);
  }

  // The same body for an executor that lets it rest: it hands on what it
  // has and returns, to rest, once it has none; `repos` counts those
  // returns.
  std::atomic<int> repos{0};
  cos cos_que_reposa(int k, long maxim, int salt, executor& x) {
    agent_prova& a = *agents[static_cast<std::size_t>(k)];
    while (!fi.load(std::memory_order_seq_cst)) {
      const int n = a.fitxes.exchange(0);
      if (n == 0) {
        repos.fetch_add(1);
        co_return;
      }
      passa(k, n, maxim, salt, x);
    }
    acabats.fetch_add(1);
  }

  // Makes `n` agents that end with `fi`, in one array when `en_tira`.
  void fes_agents(int n, bool en_tira = false) {
    agents.clear();
    if (en_tira) {
      tira = std::make_unique<agent_prova[]>(static_cast<std::size_t>(n));
      for (int k = 0; k < n; ++k) {
        tira[static_cast<std::size_t>(k)].fi = &fi;
        agents.push_back(&tira[static_cast<std::size_t>(k)]);
      }
    } else {
      propis = agents_prova(n, fi);  // each one's fi set
      for (auto& a : propis) agents.push_back(a.get());
    }
  }

  // Starts `n` agents, one by one, all in one lot, all latent from a list
  // or all latent as one array, then a job that hands `fitxes` tokens to
  // agent 0.
  enum class inici_agents {
    un_a_un,
    en_lot,
    latents,
    latents_en_tira,
    // Latent, each body returning to rest when the executor lets it.
    latents_que_reposen,
  };
  void corre(executor& x, int n, int fitxes, long maxim, int salt = 1,
             bool en_lot = false) {
    corre(x, n, fitxes, maxim, salt,
          en_lot ? inici_agents::en_lot : inici_agents::un_a_un);
  }
  std::atomic<int> cossos{0};    // bodies made at a first turn
  std::atomic<int> acabats_{0};  // calls of acabat()

  // Creates `n` agents and starts them latent, from a list or, when
  // `en_tira`, as one array; with `reposen`, resting if `x` lets them.
  void inicia_latents(executor& x, int n, long maxim, int salt,
                      bool en_tira = false, bool reposen = false) {
    fes_agents(n, en_tira);
    std::vector<agent*> lot;
    const bool repos = reposen && x.admet_repos();
    for (int k = 0; k < n; ++k) {
      agent_prova& a = *agents[static_cast<std::size_t>(k)];
      a.reposa = repos;
      a.latent = [this, k, maxim, salt, &x, repos] {
        return repos ? cos_que_reposa(k, maxim, salt, x)
                     : cos_agent(k, maxim, salt, x);
      };
      a.cossos = &cossos;
      a.acabats = &acabats_;
      lot.push_back(&a);
    }
    std::size_t iniciats = 0;
    if (en_tira) {
      x.inicia_latents(tira_agents(tira.get(), lot.size()), iniciats);
    } else {
      x.inicia_latents(lot, iniciats);
    }
    EXPECT_EQ(iniciats, lot.size());
  }
  void corre(executor& x, int n, int fitxes, long maxim, int salt,
             inici_agents com) {
    if (com == inici_agents::latents ||
        com == inici_agents::latents_en_tira ||
        com == inici_agents::latents_que_reposen) {
      inicia_latents(x, n, maxim, salt,
                     com == inici_agents::latents_en_tira,
                     com == inici_agents::latents_que_reposen);
    } else if (com == inici_agents::en_lot) {
      fes_agents(n);
      std::vector<inici> lot;
      for (int k = 0; k < n; ++k)
        lot.push_back({agents[static_cast<std::size_t>(k)],
                       cos_agent(k, maxim, salt, x)});
      std::size_t iniciats = 0;
      x.inicia_lot(lot, iniciats);
      EXPECT_EQ(iniciats, lot.size());
    } else {
      fes_agents(n);
      for (int k = 0; k < n; ++k)
        x.inicia(*agents[static_cast<std::size_t>(k)],
                 cos_agent(k, maxim, salt, x));
    }
    x.executa([&] {
      if (registra) torns.push_back(-1);
      agents[0]->fitxes.fetch_add(fitxes, std::memory_order_seq_cst);
      x.desperta(*agents[0]);
    });
    x.espera();
  }
};

}  // namespace execucio::prova

#endif  // EXECUTOR_PROVA_AGENTS_H_
