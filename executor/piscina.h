// The pool: a fixed set of worker threads that run agents' bodies as
// coroutines (executor.h). Each worker has a FIFO run queue; an agent made
// runnable by a worker's own agent goes to the back of that worker's queue,
// so a message passed along a chain of parked agents costs no system call
// and no other processor. Idle workers steal from the front of other
// workers' queues (half of what is there, cua_torns.h) and from the queue
// of the agents started by the driver (half, at most
// kMaxPresosDelConductor).
//
// Idle workers: a worker without work looks in every queue a bounded number
// of rounds (kRondesDeCerca), then sleeps on a futex word of its own. A
// sleeping worker is woken only when work is queued that its queue's owner
// will not take next (a queue holds two or more, or the work came from
// outside the pool) and no worker is already looking; a worker that stops
// looking because it found work wakes another if work is left. No worker
// spins: a search costs at most kRondesDeCerca passes over the queues.
//
// With one worker, everything runs on it in an order fixed by what the
// bodies do: bodies started by the driver run in the order started, a job
// (executa) after them, and agents made runnable run in the order made so.
//
// Thread safety:
//  - inicia(), executa(), espera() and the destructor: the owning thread
//    only (the driver), never from a worker.
//  - desperta() and desperta_tots(): any thread. desperta() from a worker
//    of this pool queues the agent on that worker (with several workers in
//    a lot, queued at once when it holds kLotDespertats or the turn ends);
//    from any other thread on the driver's queue; desperta_tots() spreads the agents it wakes over
//    every worker's queue, in runs, and wakes sleeping workers for them.
//  - inicia_lot() queues its agents on the driver's queue at once.
//  - vincula_pendents(): the driver, before it starts any agent. Worker i
//    then calls completa(i) after every kTornsPerCompletar of its turns and
//    whenever it finds its own queue empty, before it looks elsewhere,
//    sleeps or lets go of the agents (tocant), so that no worker idles with
//    work left and espera() returns only once every worker completed it.
//  - Each run queue has its own lock, held only to push or to take, never
//    while an agent runs; a thread holds at most one queue lock at a time.
//    The sleeping workers are listed under one more lock, the agents
//    started under another; desperta_tots() holds the agents' lock while it
//    takes a queue's lock and then the sleepers', never the other way.
//  - What a turn of an agent wrote is visible to whoever runs its next turn:
//    the turn's end and the next start are ordered through the parked mark
//    (executor.h) and the run queue's lock.
//  - espera() returns only once no worker can still read an agent: after
//    the last body has returned, and after every worker has let go of the
//    agents it ran (a worker parking an agent reads it after the parked
//    mark, when another worker may already be running it to its end). It
//    then destroys the bodies' frames itself, on the driver that allocated
//    them.
//  - Shutdown is in one place, the destructor: it waits for every body
//    (espera), tells the workers to stop, wakes the sleeping ones and joins
//    them all.
#ifndef EXECUTOR_PISCINA_H_
#define EXECUTOR_PISCINA_H_

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/sincronitzacio.h"
#include "executor/cua_torns.h"
#include "executor/executor.h"
#include "executor/fil.h"

namespace execucio {

// The processors this process may run on (its affinity mask, so taskset
// counts); at least 1.
unsigned processadors_disponibles();

class piscina final : public executor, public capacitat_lots {
 public:
  // A worker looks this many times through every queue before it sleeps.
  static constexpr int kRondesDeCerca = 2;
  // The most agents a worker takes at once from the driver's queue.
  static constexpr std::size_t kMaxPresosDelConductor = 64;
  // desperta_tots() queues the agents it wakes in runs of at least this
  // many, one run per worker in turn.
  static constexpr std::size_t kMinTrosDespertats = 64;
  // A worker's agent makes others runnable in lots of at most this many:
  // a hub waking a parked neighbour for nearly every message it hands on
  // took its queue's lock, which thieves contend for, once per neighbour.
  static constexpr std::size_t kLotDespertats = 64;
  // A worker completes what its turns left (vincula_pendents) at least
  // this often, in turns, besides whenever its queue runs out: the longer
  // the turns leave work, the more of it goes in together, and the longer
  // the agents it wakes wait for it.
  static constexpr unsigned kTornsPerCompletar = 16;

  // Starts `treballadors` workers, or processadors_disponibles() when 0,
  // through `inicia` (inicia_fil_pila_petita when empty; tests refuse a
  // worker with one of their own). Throws std::system_error when a thread
  // cannot be started, after stopping and joining the ones that were.
  explicit piscina(unsigned treballadors = 0,
                   const inicia_fil_fn& inicia = nullptr);
  ~piscina() override;

  piscina(const piscina&) = delete;
  piscina& operator=(const piscina&) = delete;

  unsigned treballadors() const { return static_cast<unsigned>(fils_.size()); }

  // The capability of lots (executor.h).
  capacitat_lots* lots() override { return this; }
  bool un_sol_fil() const override { return n_ == 1; }
  unsigned num_treballadors() const override { return n_; }
  int treballador_actual() const override;
  void vincula_pendents(pendents& p) override;

  void inicia(agent& a, cos c) override;
  // Queues the whole lot on the driver's queue with one lock and one wake;
  // fails, before starting any, only when the list of agents cannot grow.
  void inicia_lot(std::span<inici> lot, std::size_t& iniciats) override;
  void desperta(agent& a) override;
  void desperta_tots() override;
  void executa(const std::function<void()>& feina) override;
  void espera() override;

 private:
  struct alignas(64) treballador {
    cua_torns torns;  // its run queue
    // The futex word the worker sleeps on: 1 while it is listed asleep.
    // Written under mutex_adormits_.
    std::atomic<std::uint32_t> dorm{0};
    // 1 from before the worker takes an agent until its own queue is found
    // empty: it may still be reading an agent it has just parked, which
    // another worker may meanwhile have run to its end. espera() waits for
    // it to be 0, so that no agent is freed under a worker. Written by the
    // worker only.
    std::atomic<std::uint32_t> tocant{0};
    // Agents its own agent's turn made runnable, not yet queued: they go to
    // `torns` together, kLotDespertats at a time and at the turn's end.
    // The worker's thread only.
    std::array<agent*, kLotDespertats> despertats;
    std::size_t num_despertats = 0;
    // Turns run since it last completed what turns left (pendents_). The
    // worker's thread only.
    unsigned torns_sense_completar = 0;
  };

  // How many agents ahead desperta_tots() fetches the parked marks.
  static constexpr std::size_t kAvancPrefetch = 8;

  void treballa(unsigned i);
  void torn(agent& a);
  void encua(agent& a);
  // Queues worker i's lot of agents made runnable.
  void buida_despertats(unsigned i);
  // Worker i completes what its turns left (vincula_pendents), then queues
  // whatever that made runnable.
  void completa_pendents(unsigned i);
  // Moves the front half of `victima`, at most `maxim` agents, to worker
  // i's queue and returns the first of them, or nullptr.
  agent* roba(cua_torns& victima, unsigned i, std::size_t maxim = SIZE_MAX);
  agent* cerca(unsigned i);
  void dorm(unsigned i);
  bool hi_ha_feina() const;
  void avisa();
  void desperta_un();
  void atura();
  // Destroys the frame of a body that has returned, once.
  static void destrueix_cos(agent& a);

  // Constant after construction: the workers' state (index n is the
  // driver's queue) and their threads.
  std::unique_ptr<treballador[]> treballadors_;
  std::vector<fil> fils_;
  unsigned n_ = 0;

  // Bodies started and not yet returned; espera() waits on it.
  std::atomic<std::uint32_t> vius_{0};
  // Workers looking for work; not sleeping, not running an agent.
  std::atomic<std::uint32_t> cercant_{0};
  std::atomic<std::uint32_t> num_adormits_{0};
  std::atomic<bool> aturant_{false};
  // Set once by the driver, before the first start; read by the workers.
  std::atomic<pendents*> pendents_{nullptr};

  base::mutex mutex_adormits_;
  std::vector<unsigned> adormits_ GUARDED_BY(mutex_adormits_);

  // The agents started, for desperta_tots().
  base::mutex mutex_agents_;
  std::vector<agent*> agents_ GUARDED_BY(mutex_agents_);
};

}  // namespace execucio

#endif  // EXECUTOR_PISCINA_H_
