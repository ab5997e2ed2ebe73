// The state one simulation run shares between the driver, the node agents and
// the report: the statistics monitor, the per-node results table, the node
// directory, the delivery lock, and how the run ends (all messages received,
// or stopped after a failure).
//
// Thread safety: the members marked "constant after construction" are safe to
// read anywhere. `dades` has its own lock. Row k of `llista_resultats` is
// written only by agent k; the report alone reads other rows, on the driver
// after every agent has ended. `p` is filled by the driver before the first
// message exists and only read afterwards. Everything written to `sortida`
// while agents run is written under `lliuraments`. The end of the run wakes
// the agents through the executor linked with vincula(), never by itself.
#ifndef TRAMELIQUORVAND_ESTAT_H_
#define TRAMELIQUORVAND_ESTAT_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/pagines_grans.h"
#include "base/sincronitzacio.h"
#include "dades/resultats.h"
#include "executor/executor.h"
#include "random/random.h"
#include "trameliquorvand/registre_salts.h"
#include "trameliquorvand/repartiment.h"
#include "trameliquorvand/resultat.h"

namespace trameliquorvand {

class node;
struct peticio_lliurament;

// The statistics monitor's figures at one moment: the run's summary.
struct figures_finals {
  std::int64_t circulant = 0;
  std::int64_t rebuts = 0;
  std::int64_t perduts = 0;  // dropped at the hop limit
  std::int64_t distancia_maxima = 0;
  std::int64_t suma_distancies = 0;  // the monitor's distancia_mitjana_ant
  float distancia_mitjana = 0.0f;
};

// An array of rows indexed 1..N, or, in a run spread over processes, the
// rows of this process's agents, node k's at index `mapa.index_propi(k)`
// (repartiment.h).
class taula_resultats {
 public:
  explicit taula_resultats(std::int32_t num_nodes, mapa_agents mapa = {})
      : files_(static_cast<std::size_t>(mapa.num_agents(num_nodes))),
        mapa_(mapa) {}
  std::int32_t ultim() const { return static_cast<std::int32_t>(files_.size()); }
  // REQUIRES: node k's row is here.
  resultat& operator()(std::int32_t k) { return files_[fila(k)]; }
  const resultat& operator()(std::int32_t k) const { return files_[fila(k)]; }
  // The rows in the order of their indexes (of nodes, with every row).
  std::span<const resultat> files() const { return files_; }
  std::span<resultat> files() { return files_; }
  // Hands the rows over, leaving none: for the run's outcome, once every
  // agent has ended, instead of a copy of them beside them.
  base::vector_gran<resultat> treu() { return std::move(files_); }

 private:
  std::size_t fila(std::int32_t k) const {
    return static_cast<std::size_t>(mapa_.index_propi(k));
  }
  // Written at random by the agents' bodies: on large pages
  // (pagines_grans.h).
  base::vector_gran<resultat> files_;
  mapa_agents mapa_;
};

// The node directory: agent k is at index `mapa.index_propi(k)` of the run's
// array of agents, which the driver owns (agents.h).
class directori {
 public:
  // REQUIRES: the array has been set (estat_simulacio::posa_agents), and
  // node k's agent is here.
  node& operator()(std::int32_t k) const;

 private:
  friend class estat_simulacio;  // sets the array
  node* agents_ = nullptr;
  mapa_agents mapa_;
};

class estat_simulacio {
 public:
  // The monitor is reset here, before any agent exists.
  estat_simulacio(std::int32_t num_missatges, std::int32_t num_nodes,
                  std::int32_t protocol, aleatori::generador& random,
                  std::ostream& sortida, registre_salts* salts = nullptr,
                  std::int64_t limit_salts = 0, part_simulacio part = {});
  ~estat_simulacio();

  estat_simulacio(const estat_simulacio&) = delete;
  estat_simulacio& operator=(const estat_simulacio&) = delete;

  // Constant after construction.
  const std::int32_t num_missatges;
  const std::int32_t num_nodes;
  const std::int32_t protocol;
  aleatori::generador& random;
  std::ostream& sortida;
  registre_salts* const salts;  // null: the hops are not recorded
  // A message that has made this many hand-offs away from its destination
  // is dropped there (perd); 0: no limit, every message travels until it
  // arrives.
  const std::int64_t limit_salts;
  // The agents and rows this process holds (every one unless the run is
  // spread over processes), and how many agents that is.
  const part_simulacio part;
  const std::int32_t num_agents;

  taula_resultats llista_resultats;
  directori p;

  // What every delivery writes, the monitor and then the delivery lock with
  // its queue, each on cache lines of its own: every hop reads the members
  // above and every turn reads acabada_, and deliveries are made on every
  // processor, so sharing a line with them would send it back and forth.
  alignas(64) dades::resultats dades;

  // The delivery lock: one delivery at a time, monitor sequence and trace
  // line included; also guards `sortida` while agents run. Whoever holds it
  // makes every delivery waiting in `peticions` (comptabilitat.cc).
  alignas(64) base::mutex lliuraments;
  // Messages lost at the hop limit so far.
  std::int64_t perduts() const REQUIRES(lliuraments) { return perduts_; }
  std::int64_t compta_perdut() REQUIRES(lliuraments) { return ++perduts_; }
  // Deliveries waiting to be made, newest first: each agent delivering
  // pushes its own and goes on. Lock-free; see comptabilitat.cc.
  std::atomic<peticio_lliurament*> peticions{nullptr};

 private:
  std::int64_t perduts_ GUARDED_BY(lliuraments) = 0;

 public:

 private:
  // Read at every turn, written once: away from the lines deliveries write.
  alignas(64) std::atomic<bool> acabada_{false};

 public:

  // The executor that runs this run's agents; acaba() wakes them through
  // it. Driver only: before the first agent starts, and nullptr once the
  // executor is gone.
  void vincula(execucio::executor* x);

  // True once every message is received or the run was stopped. Agents test
  // it at every turn; it never goes back to false.
  // Sequentially consistent, as the executor's parking relies on (a plain
  // load on the usual processors).
  bool acabada() const { return acabada_.load(std::memory_order_seq_cst); }
  // Ends the run and has the executor wake every agent, parked or not.
  // Safe from any thread, any number of times.
  void acaba();

  // The run's last delivery records here, before acaba(), the node it was
  // made at and the monitor's figures it left: the one copy of the summary
  // that the driver reads once every agent has ended (node 0: none).
  void darrer_lliurament(std::int32_t id, const figures_finals& f) {
    figures_ = f;
    darrer_.store(id, std::memory_order_release);
  }
  std::int32_t darrer() const { return darrer_.load(std::memory_order_acquire); }
  // REQUIRES: darrer() is not 0.
  const figures_finals& figures() const { return figures_; }
  // Records the first failure of the run and ends it.
  void falla(std::string error);
  // The first failure, if any.
  std::optional<std::string> error() const;

  // Agent k is agents[k - 1] from here on, for `p`; nullptr once the
  // array is gone. Driver only, before the first message.
  void posa_agents(node* agents) {
    p.agents_ = agents;
    p.mapa_ = part.agents;
  }

  // Start-up bookkeeping: the driver counts the agents started once their
  // rows hold their numbers and ranks (agents_arrencats, on the driver,
  // with a count of its own); espera_arrencades() returns when every agent
  // has been counted, or when the run has been stopped.
  void agents_arrencats(std::int32_t n);
  void espera_arrencades();

 private:
  std::atomic<std::int32_t> darrer_{0};
  // Written before darrer_ by the last delivery, read after it.
  figures_finals figures_;

  mutable base::mutex mutex_;
  execucio::executor* executor_ GUARDED_BY(mutex_) = nullptr;
  std::condition_variable arrencades_cv_;
  // Agents not yet started up. Counted down without the lock; the count
  // that reaches 0 notifies under the lock, so a wait cannot miss it.
  std::atomic<std::int32_t> pendents_;
  std::optional<std::string> error_ GUARDED_BY(mutex_);
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_ESTAT_H_
