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
//  - inicia(), inicia_lot(), executa(), espera() and the destructor: the
//    owning thread only (the driver), never from a worker. inicia_lot()
//    queues its agents on the driver's queue at once.
//  - desperta() and desperta_tots(): any thread. desperta() from a worker
//    of this pool queues the agent on that worker (with several workers in
//    a lot, queued at once when it holds kLotDespertats or the turn ends);
//    from any other thread on the driver's queue; desperta_tots() spreads
//    the agents it wakes over every worker's queue, in runs, and wakes
//    sleeping workers for them.
//  - vincula_pendents() (the capability of lots, executor.h): the driver,
//    before it starts any agent; see Invariant 7 for when worker i then
//    calls completa(i).
//  - Who may touch each piece of state is written where it is declared:
//    each worker's (struct treballador) and the pool's are grouped by who
//    may touch them.
//  - Shutdown is in one place, the destructor: it waits for every body
//    (espera), tells the workers to stop, wakes the sleeping ones and joins
//    them all.
//
// Invariants (cited by number in piscina.cc where the code relies on them):
//  1. The parked mark (executor.h) hands an agent over. An agent is in one
//     place at a time: running on one worker, in one lot of a worker's or
//     one chain being queued, in one run queue, or parked with its mark at
//     1. Only the thread that turns the mark from 1 to 0 (allibera() in a
//     wake, or the exchange in aparca()) may queue it, once; so a body runs
//     on one thread at a time, and what a turn wrote is seen by the next
//     through the mark and the run queue's lock.
//  2. Stale wakes: before it resumes an agent whose first turn has run,
//     torn() asks te_feina(); when false it parks it again, and queues it
//     only when aparca() took the mark back (Invariant 1).
//  3. Who counts as searching: cercant_ counts the workers that are
//     neither running a turn nor asleep. A worker counts itself when its
//     own queue (and what its turns left) came out empty, and stops when it
//     finds work or lists itself asleep; a waker counts the worker it takes
//     off the list (desperta_un, atura) before that worker runs. The last
//     worker to stop searching because it found work wakes another when
//     work is left.
//  4. Sleeping and waking: a worker lists itself asleep (adormits_,
//     num_adormits_, its dorm word at 1, under mutex_adormits_), then stops
//     searching, then looks at every queue once more; whoever queues work
//     first stores the queue's size, then reads cercant_ and num_adormits_
//     (avisa). All of it is sequentially consistent, so either the last
//     look sees the work or the waker sees someone searching or asleep.
//     Only the thread that takes a worker off the list, under the lock,
//     stores its dorm word 0 and notifies it.
//  5. A wake is owed only for work its queue's owner will not take next: a
//     queue that holds two or more, or work queued from outside the pool
//     (the driver's queue). A worker's own queue holding one agent needs
//     none: its owner takes it before it can search or sleep.
//  6. When a worker lets go of the agents: its `tocant` is 1 from before it
//     takes an agent until its own queue and what its turns left are found
//     empty, and it touches no agent after that. A worker that parks an
//     agent reads it after the parked mark, when another worker may already
//     be running it to its end; after aparca() returns false, or after the
//     body's end is counted in vius_, it does not touch the agent again.
//     espera() waits for vius_ to reach 0 and then for every `tocant` to be
//     0, so no agent is freed under a worker, and then destroys the bodies'
//     frames itself, on the driver (the bodies it started came from its
//     allocator; a latent agent's, made by a worker, from that worker's).
//  7. When lots and held runs are flushed: a worker's lot of agents made
//     runnable (despertats) goes to its own queue when full and at the end
//     of every turn, before the agent of that turn is queued again, so no
//     lot outlives its turn. What turns left (pendents_, the held runs of
//     hand-offs) is completed every kTornsPerCompletar turns and whenever
//     the worker finds its own queue empty, before it clears `tocant`,
//     searches, sleeps or stops; what completing makes runnable is flushed
//     right after, onto its own queue. So no worker idles with work left,
//     and espera() returns only once every worker completed it.
//  8. Locks: each run queue's lock is held only to push or to take, never
//     while an agent runs, and a thread holds at most one queue lock at a
//     time. desperta_tots() holds mutex_agents_ while it takes a queue's
//     lock and then mutex_adormits_, never the other way. A thief only
//     tries a victim's lock (cua_torns::roba) and takes nothing while it
//     is held: the last look of Invariant 4 reads the queues' sizes, not
//     their locks, so no worker sleeps past work a failed try left.
//  9. With one worker nothing is held in a lot (encua queues on the queue
//     at once) and everything runs in an order fixed by what the bodies do
//     (see above): the run is a function of its seed.
// 10. Latent agents (inicia_latents): one is listed in agents_, or its
//     array in tires_, counted in vius_ and parked (its mark at 1) before
//     any other thread can reach it, with no body. The thread that takes its mark either queues it
//     (a wake), and the worker that runs it makes its body before its
//     first turn (torn), or is desperta_tots() at the end, which ends it
//     there, without a body or a turn, and takes it out of vius_ once done
//     with every agent. Whoever takes the mark holds the agent (Invariant
//     1), so its body is made once, and exec.cos, written before the body
//     first parks, is seen by whoever takes the mark next.
// 11. Rest (admet_repos): a body that returned with its agent en_repos()
//     has its frame destroyed by the worker that ran it, before the agent
//     is parked (aparca); the agent stays in vius_, its exec.cos null and
//     exec.comencat set, so that it is latent again for Invariant 10 (its
//     next turn makes a body, desperta_tots() ends it) while a stale wake
//     (Invariant 2) still parks it without one.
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
  bool admet_repos() const override { return true; }
  bool un_sol_fil() const override { return n_ == 1; }
  unsigned num_treballadors() const override { return n_; }
  int treballador_actual() const override;
  void vincula_pendents(pendents& p) override;

  void inicia(agent& a, cos c) override;
  // Queues the whole lot on the driver's queue with one lock and one wake;
  // fails, before starting any, only when the list of agents cannot grow.
  void inicia_lot(std::span<inici> lot, std::size_t& iniciats) override;
  // Lists, counts and parks the whole lot at once (Invariant 10): no turn
  // until an agent's first wake. Fails, before starting any, only when the
  // list of agents cannot grow.
  void inicia_latents(std::span<agent* const> lot,
                      std::size_t& iniciats) override;
  // The same, the array kept as it is (tires_), with no entry an agent.
  void inicia_latents(tira_agents lot, std::size_t& iniciats) override;
  void desperta(agent& a) override;
  void desperta_tots() override;
  void executa(const std::function<void()>& feina) override;
  void espera() override;

 private:
  // One worker's state, grouped by who may touch it. The order of the
  // members is that of their cache lines: the queue, which thieves and
  // wakers share, first; the owner's own last.
  struct alignas(64) treballador {
    // Shared. Its run queue, under the queue's own lock (cua_torns.h): any
    // thread pushes, the owner and thieves take.
    cua_torns torns;
    // Shared. The futex word the worker sleeps on: 1 while it is listed
    // asleep. Written under mutex_adormits_ (Invariant 4); the worker
    // waits on it.
    std::atomic<std::uint32_t> dorm{0};
    // Written by the worker only, read by the driver in espera(): 1 while
    // the worker may still read an agent (Invariant 6).
    std::atomic<std::uint32_t> tocant{0};
    // The worker's thread only.
    struct propi {
      // Agents its own agent's turn made runnable, not yet queued: they go
      // to `torns` together (Invariant 7).
      std::array<agent*, kLotDespertats> despertats;
      std::size_t num_despertats = 0;
      // Turns run since it last completed what turns left (pendents_).
      unsigned torns_sense_completar = 0;
    } propi;
  };

  // How many agents ahead desperta_tots() fetches the parked marks.
  static constexpr std::size_t kAvancPrefetch = 8;

  void treballa(unsigned i);
  void torn(agent& a);
  // The end of a body that has returned, or of an agent whose body could
  // not be made: acabat(), then it leaves vius_ (Invariant 6).
  void acaba_agent(agent& a);
  // Adds `lot` to agents_, room for all of it first.
  void llista_agents(std::span<agent* const> lot);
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
  // The same for every agent of `agents`, the frames in the order of their
  // addresses. REQUIRES: every body has returned and no worker touches the
  // agents (Invariant 6).
  static void destrueix_cossos(std::span<agent* const> agents);
  // The same for the agents of an array, in its order, each frame fetched
  // a few agents ahead. REQUIRES: as destrueix_cossos.
  static void destrueix_cossos(const tira_agents& agents);

  // Constant after construction: the workers' state (index n is the
  // driver's queue, shared as the workers' are) and their threads, which
  // only the driver touches.
  std::unique_ptr<treballador[]> treballadors_;
  std::vector<fil> fils_;
  unsigned n_ = 0;

  // Shared, atomics.
  // Bodies started and not yet returned: the driver adds, the thread that
  // ran a body's end subtracts; espera() waits on it (Invariant 6).
  std::atomic<std::uint32_t> vius_{0};
  // Workers searching (Invariant 3).
  std::atomic<std::uint32_t> cercant_{0};
  // Workers listed asleep; written under mutex_adormits_ (Invariant 4).
  std::atomic<std::uint32_t> num_adormits_{0};
  // Set once by the driver's destructor; read by the workers.
  std::atomic<bool> aturant_{false};
  // Set once by the driver, before the first start; read by the workers.
  std::atomic<pendents*> pendents_{nullptr};

  // Shared, under mutex_adormits_: the workers asleep (Invariant 4).
  base::mutex mutex_adormits_;
  std::vector<unsigned> adormits_ GUARDED_BY(mutex_adormits_);

  // Shared, under mutex_agents_: the agents started, listed one by one or
  // (tires_) as the arrays started latent, which the driver adds and clears
  // (espera) and desperta_tots() walks from any thread.
  base::mutex mutex_agents_;
  std::vector<agent*> agents_ GUARDED_BY(mutex_agents_);
  std::vector<tira_agents> tires_ GUARDED_BY(mutex_agents_);
};

}  // namespace execucio

#endif  // EXECUTOR_PISCINA_H_
