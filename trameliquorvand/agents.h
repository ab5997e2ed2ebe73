// The agents of one run and the executor that runs them: the agents are
// created and started one after the other, and stopped and joined in one
// place, whatever way the driver leaves. Two executors: the pool of
// executor/piscina.h (the default) and one thread per agent
// (executor/fils.h).
//
// Thread safety: the driver's thread only.
#ifndef TRAMELIQUORVAND_AGENTS_H_
#define TRAMELIQUORVAND_AGENTS_H_

#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>

#include "base/arena_blocs.h"
#include "base/pagines_grans.h"
#include "executor/executor.h"
#include "trameliquorvand/bustia.h"
#include "trameliquorvand/estat.h"
#include "executor/fil.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/simula.h"

namespace trameliquorvand {

class sortides;
class node;
struct context_agents;

// Which executor runs the agents, and how it starts its threads.
struct opcions_executor {
  tipus_executor tipus = tipus_executor::piscina;
  unsigned treballadors = 0;  // pool workers; 0: one per usable processor
  execucio::inicia_fil_fn inicia_fil = execucio::inicia_fil_pila_petita;  // one thread per agent
  execucio::inicia_fil_fn inicia_treballador = nullptr;  // the pool's
};

class grup_agents {
 public:
  grup_agents(estat_simulacio& sim, const tt& matriu, opcions_executor o);

  // Stops the run unless it has ended, then waits for every agent and
  // stops the executor.
  ~grup_agents();

  grup_agents(const grup_agents&) = delete;
  grup_agents& operator=(const grup_agents&) = delete;

  // Starts the executor, creates agent k for k = 1..N and stores it in the
  // directory, then starts them all. Throws the error line naming how many
  // agents were started (or created) when a thread or the memory for an
  // agent cannot be had.
  void inicia();

  // Runs `feina` where the agents run, after every agent's first turn has
  // been scheduled (executor.h), and returns when it has run.
  void executa(const std::function<void()>& feina);

  // Waits until every agent has ended.
  void espera();

  // What the destructor does, once, whenever the driver calls it: stops
  // the run unless it has ended, waits for every agent, stops the executor
  // and frees the agents, their bodies' frames and their mailboxes. The
  // run's state (its rows of results among it) is left as it is. Later
  // calls, and the destructor after it, do nothing.
  void allibera();

  // Slabs of the agents' bodies' frames made so far: a body that rests
  // gives its frame back for the next body made on its thread, so a run
  // on the pool holds frames only for the agents with messages at once.
  std::size_t llesques_de_marcs() const {
    return marcs_ != nullptr ? marcs_->llesques() : 0;
  }

 private:
  estat_simulacio& sim_;
  const tt& matriu_;
  const opcions_executor opcions_;  // a copy: callers may pass temporaries
  // Frees the agents made so far, the last first.
  void destrueix_agents();
  // The size of the agents' array: sim_.num_agents agents (at most 2^31 of
  // 64 bytes, so the product fits).
  std::size_t bytes_agents() const;
  // The number of the agent at `index` of this process's array, for a
  // failure's line (past the array: index + 1, the next one).
  std::int32_t numero_agent(std::size_t index) const;

  // The agents' body frames (node::promesa): freed last, after the
  // executor has destroyed every frame (allibera).
  std::unique_ptr<base::arena_blocs> marcs_;
  // What the agents leave with the pool's workers; destroyed after the
  // executor, which has its workers hand it all in.
  std::unique_ptr<sortides> sortides_;
  std::unique_ptr<execucio::executor> executor_;
  // What the agents share, and the array they live in: node k's agent is
  // agents_[part.agents.index(k)], of which the first fets_ are made.
  // Freed after the executor has stopped (the destructor).
  std::unique_ptr<context_agents> context_;
  // The agents' neighbours of highest rank (context_agents::veins_mes_rang),
  // zeroed (base::reserva_gran); freed with the context.
  struct allibera_gran_c {
    // No default member initializer: in a nested class it keeps unique_ptr
    // from default-constructing the deleter.
    std::size_t bytes;
    void operator()(std::int32_t* p) const noexcept {
      base::allibera_gran(p, bytes, alignof(std::int32_t));
    }
  };
  std::unique_ptr<std::int32_t[], allibera_gran_c> veins_mes_rang_;
  // What the agents' mailboxes share; freed after the agents.
  std::unique_ptr<bustia::comu> bustia_comu_;
  // sim_.num_agents of them, in one block of base::reserva_gran.
  node* agents_ = nullptr;
  std::size_t fets_ = 0;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_AGENTS_H_
