// A worker's run queue in the pool (piscina.h): agents waiting for a turn,
// first in, first out. Its owner pushes at the back and takes from the
// front; idle workers steal a run from the front.
//
// The oldest agents, the queue's front, are held in a ring of kMidaAnell
// slots, so that a take or a steal from the front copies a run of pointers
// instead of walking the agents, each on a cache line that some other
// processor last wrote, under the lock: the hubs' workers of a dense network
// push an agent every microsecond or so and waited for thieves walking their
// queues. A push goes to the ring only while the chain below is empty and
// the ring has room; what does not fit waits behind the ring in a chain
// linked through agent::exec.seguent, which needs no memory of its own (a
// queue may hold every agent of the run). While the chain holds any agent
// every push goes to it, and the chain never moves into the ring: takes and
// steals empty the ring first, then walk the chain, and only once the chain
// is empty do pushes go to the ring again. So the ring only ever holds
// older agents than the chain and the order stays first in, first out.
// The ring has room for the thousands of agents each worker of a large
// network's run holds at once (64 KiB a queue), so that a take names the
// agents some turns behind the front without walking to them
// (kAvantLinia).
//
// Thread safety: every call may be made from any thread; each holds the
// queue's lock, `mutex_`, only for its own few steps, never while an agent
// runs, and takes no other lock; a steal only tries it (roba). mida() is
// read without the lock.
#ifndef EXECUTOR_CUA_TORNS_H_
#define EXECUTOR_CUA_TORNS_H_

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>

#include "base/sincronitzacio.h"
#include "executor/executor.h"

namespace execucio {

class cua_torns {
 public:
  static constexpr std::size_t kMidaAnell = 8192;
  // The most agents one steal takes.
  static constexpr std::size_t kMaxRobats = 512;

  cua_torns() = default;
  cua_torns(const cua_torns&) = delete;
  cua_torns& operator=(const cua_torns&) = delete;

  // Puts `a` at the back; returns how many the queue then holds. The size
  // is stored sequentially consistent, as the pool's wakes need.
  std::size_t posa(agent& a);
  // Puts the chain from `primer` to `ultim`, `n` agents linked through
  // exec.seguent (the last link null), at the back, in its order.
  // REQUIRES: n >= 1.
  std::size_t posa_cadena(agent* primer, agent* ultim, std::size_t n);
  // Puts the agents of `v` at the back, in their order.
  std::size_t posa_tots(std::span<agent* const> v);

  // The front agent, taken off; nullptr when the queue is empty. A hint
  // for the turns after it: the lines of the agents next in line are
  // fetched (anticipa, and the agents further behind asked to fetch theirs,
  // kAvantLinia), so that on a network the caches do not hold a turn does
  // not start with misses one after the other.
  agent* treu();

  // How many cache lines of a body's frame a take fetches ahead for the
  // agent next in line: a turn's resume reads the frame's first line, and
  // a body keeps its private state in its frame.
  static constexpr std::size_t kLiniesCos = 4;

  // How far ahead in the ring a take looks: the line of the agent
  // kAvantLinia places behind the front is fetched, then, once it has come,
  // that agent is asked for its own lines (agent::anticipa, etapa 1)
  // kAvantEtapa1 places behind, and for what they lead to (etapa 0)
  // kAvantEtapa0 places behind. On a network the caches do not hold, a
  // turn's reads are misses one after the other: fetched some turns ahead,
  // the turns of a worker keep several in flight at once.
  static constexpr std::size_t kAvantLinia = 12;
  static constexpr std::size_t kAvantEtapa1 = 6;
  static constexpr std::size_t kAvantEtapa0 = 2;

  // Takes the front half (rounded up) of the queue, at most `maxim` and at
  // most kMaxRobats agents, into `presos` in order; returns how many. Takes
  // none, without waiting, while another thread holds the queue's lock: a
  // thief that slept on it cost the owner a system call at its unlock, on
  // the busiest workers' path.
  // REQUIRES: presos.size() >= std::min(maxim, kMaxRobats).
  std::size_t roba(std::span<agent*> presos, std::size_t maxim);

  // How many agents wait: a hint, relaxed; exact under `ordre`.
  std::size_t mida(std::memory_order ordre = std::memory_order_relaxed) const {
    return mida_.load(ordre);
  }

 private:
  // Whether n more fit in the ring now: the chain is empty and there is room.
  bool cap_a_lanell(std::size_t n) const REQUIRES(mutex_);
  agent*& ranura(std::size_t k) REQUIRES(mutex_) {
    return anell_[(primer_anell_ + k) % kMidaAnell];
  }
  // roba() once the lock is held.
  std::size_t roba_amb_lock(std::span<agent*> presos, std::size_t maxim)
      REQUIRES(mutex_);
  // After a take: fetches the frame of the agent now at the front (whose own
  // line the take before fetched) and the line of the agent behind it. Reads
  // only what the queue holds: an agent in the queue is held by it
  // (piscina.h, Invariant 1), so its exec.cos and exec.seguent are not
  // written while the lock is held, and were written before it was pushed.
  void anticipa() REQUIRES(mutex_);
  // The agents kAvantEtapa1 and kAvantEtapa0 places behind the front, or
  // null; then, after the lock, asked to fetch their lines.
  struct avancats {
    agent* etapa1 = nullptr;
    agent* etapa0 = nullptr;
  };
  avancats avanca() REQUIRES(mutex_);
  // Appends one agent to the chain.
  void encadena(agent* a) REQUIRES(mutex_);
  std::size_t publica(std::size_t mida) REQUIRES(mutex_);

  base::mutex mutex_;
  // The ring: n_anell_ agents from slot primer_anell_ on, oldest first. A
  // block of its own: inside the queue it made a lone message's hops 1.5
  // times as slow (p1-solitari), likely as it put the other fields of the
  // pool's queues 64 KiB apart, on the same cache sets.
  const std::unique_ptr<agent*[]> anell_ GUARDED_BY(mutex_){
      new agent*[kMidaAnell]()};
  std::size_t primer_anell_ GUARDED_BY(mutex_) = 0;
  std::size_t n_anell_ GUARDED_BY(mutex_) = 0;
  // The chain, newer than every agent in the ring: oldest first.
  agent* primer_ GUARDED_BY(mutex_) = nullptr;
  agent* ultim_ GUARDED_BY(mutex_) = nullptr;
  // Both together. Written under `mutex_`; read anywhere.
  std::atomic<std::size_t> mida_{0};
};

}  // namespace execucio

#endif  // EXECUTOR_CUA_TORNS_H_
