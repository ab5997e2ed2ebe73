// The seam between the agents and what runs them. An agent's body is a
// coroutine (execucio::cos) that suspends only when it has nothing to do; an
// executor starts bodies, parks the agents that suspend, makes a parked agent
// runnable again when someone hands it work, and waits for every body to
// return. Two executors: the pool of piscina.h, and fils.h, which gives every
// agent a thread of its own. executor/contracte_test.cc holds both to what
// this file promises.
//
// Thread safety and the contract between an agent and its executor:
//  - A body runs on one thread at a time. Everything one turn of it wrote is
//    visible to its next turn, whatever thread runs that.
//  - A body suspends (co_await of an awaiter that suspends) only to wait for
//    work. The executor then marks the agent parked and asks te_feina(),
//    after the mark; if it is true the agent runs again.
//  - Whoever publishes work for an agent (with a sequentially consistent
//    store) then calls desperta(). Either te_feina() sees the work, or
//    desperta() finds the agent parked, takes the mark and makes it
//    runnable: a wake is never lost, and only one thread makes it runnable.
//    A publisher may leave the call out when it sees (in the same
//    sequentially consistent step) work already published and not yet
//    taken: whoever published that owes the call, and te_feina() stays true
//    until the agent takes both.
//  - A wake can be stale (the agent took the work and parked again before
//    the mark was taken), so an executor asks te_feina() again just before
//    it resumes an agent, and parks it again when it is false: a suspended
//    agent is resumed only while te_feina() is true. The agent must keep it
//    true until its own body takes the work.
//  - No lock may be held across a suspension.
//  - An agent may be started latent (executor::inicia_latents): it is
//    parked from its start with no body, and its body is made (fes_cos())
//    by the thread that gives it its first turn, after the first wake that
//    takes its mark. A latent agent whose mark the end takes
//    (desperta_tots) ends there without a body and without a turn. Before
//    its first turn it costs no memory of the executor's but its
//    bookkeeping, and no turn.
//  - An executor may let agents rest (executor::admet_repos()): a body then
//    may return while the run goes on, when it has nothing to do, and its
//    agent's en_repos() says so. The executor destroys the frame on the
//    thread that ran that last turn, and parks the agent as it parks one
//    that suspended; the agent is latent again: its next wake makes a new
//    body (fes_cos()), and the end (desperta_tots) ends it without one.
//    What the agent keeps from one body to the next it keeps outside the
//    frame, written before the body returns. Resting, it holds no frame.
//    Only an agent started latent may rest: its next body is fes_cos()'s.
//  - An executor whose workers are shared by the agents may offer the
//    capability of lots (capacitat_lots, executor::lots()): a turn may then
//    leave work on its worker for later (vincula_pendents), which the worker
//    finishes on its own thread, between turns, before it can go idle.
#ifndef EXECUTOR_EXECUTOR_H_
#define EXECUTOR_EXECUTOR_H_

#include <atomic>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <span>
#include <type_traits>
#include <stdexcept>
#include <utility>

#include "base/prefetch.h"

namespace execucio {

// The coroutine type of an agent's body: created suspended, it runs when an
// executor first resumes it, and stays suspended at its end until the
// executor destroys it. An exception must not leave the body (it ends the
// program): a body catches what it can fail with.
//
// A body's frame comes from the general allocator (promise_type). A body
// may have a promise type of its own, derived from cos::promesa<P>, which
// std::coroutine_traits names for its signature: that promise's operator
// new and delete then make its frame elsewhere (see trameliquorvand/node.h,
// whose frames come from an arena of the run's).
class cos {
 public:
  // What every promise of a body does but make its frame.
  template <class P>
  struct promesa {
    cos get_return_object() noexcept {
      return cos(std::coroutine_handle<P>::from_promise(static_cast<P&>(*this)));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }
  };
  struct promise_type : promesa<promise_type> {};

  cos(cos&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  cos& operator=(cos&&) = delete;
  ~cos() {
    if (h_) h_.destroy();
  }

  // Hands the coroutine to the caller, who must destroy it once done.
  std::coroutine_handle<> allibera() noexcept { return std::exchange(h_, {}); }

 private:
  template <class P>
  friend struct promesa;
  explicit cos(std::coroutine_handle<> h) noexcept : h_(h) {}
  std::coroutine_handle<> h_;
};

// What an executor runs. The owner of the object keeps it alive until the
// executor's espera() has returned.
class agent {
 public:
  agent() = default;
  agent(const agent&) = delete;
  agent& operator=(const agent&) = delete;

  // True when the agent, suspended for want of work, has some. Any thread,
  // also while another thread runs the agent: it may read only atomics, with
  // sequentially consistent loads.
  virtual bool te_feina() const = 0;

  // Called by the executor once the body has returned, as the last thing it
  // does with this object but destroy the body's frame (which it may leave
  // to espera()); on the thread that ran the body's last turn. By default
  // nothing.
  virtual void acabat() {}

  // The body of an agent started latent (executor::inicia_latents), made by
  // the executor on the thread that gives the agent its first turn. When it
  // throws, the agent ends there, without a body (acabat() is still
  // called): it reports its own failure before it throws. By default a
  // logic error: only agents started latent are asked.
  virtual cos fes_cos();

  // Asked by the thread that ran a body's last turn, right after the body
  // returned: true when it returned to rest (see the contract above), which
  // only an executor that admet_repos() asks. By default false: the agent
  // has ended.
  virtual bool en_repos() const { return false; }

  // A hint for an executor that looks ahead in its run queue: called with
  // etapa 1 a few turns before the agent's own, then with etapa 0 a turn or
  // two before it, so that the agent fetches the lines its turn will read,
  // each stage those the lines of the one before lead to. By default
  // nothing. Any thread, at any time while the run goes on, even while the
  // agent runs on another thread: it reads only atomics (relaxed) and what
  // does not change while the run goes on, and writes nothing.
  virtual void anticipa(int etapa) const noexcept { static_cast<void>(etapa); }

  // The executor's bookkeeping. Only executors touch it.
  struct estat_executor {
    // The members in this order, the two words first, fill 24 bytes: an
    // agent of a large network is mostly this and its mailbox's head.
    // Null until the body is made (for a latent agent, at its first turn).
    std::coroutine_handle<> cos;
    // Link in a chain of agents on their way to a run queue, or in one.
    // Written by the one thread that holds the agent out of every queue (the
    // driver starting it, or the thread that took its parked mark), then
    // under the lock of the queue it goes to.
    agent* seguent = nullptr;
    // 1 while parked; the thread that turns it to 0 makes the agent
    // runnable. An executor may sleep on it (atomic wait).
    std::atomic<std::uint32_t> aparcat{0};
    bool comencat = false;     // the first turn has run; by the running thread
  } exec;

 protected:
  ~agent() = default;
};

inline cos agent::fes_cos() {
  throw std::logic_error("un agent sense cos latent");
}

// Executor side, on the thread that ran `a` when its body suspended: marks it
// parked, then looks at te_feina(). True when work came and the caller took
// the mark back, so must run `a` again; false when `a` is parked, or another
// thread took the mark and makes it runnable.
inline bool aparca(agent& a) {
  a.exec.aparcat.store(1, std::memory_order_seq_cst);
  if (!a.te_feina()) return false;
  return a.exec.aparcat.exchange(0, std::memory_order_seq_cst) == 1;
}

// Executor side, after work for `a` was published: true when `a` was parked
// and this caller took the mark, so must make it runnable.
inline bool allibera(agent& a) {
  return a.exec.aparcat.load(std::memory_order_seq_cst) == 1 &&
         a.exec.aparcat.exchange(0, std::memory_order_seq_cst) == 1;
}

// A hint, any thread: a desperta(a) may follow soon, so the line of a's
// parked mark, which the wake reads and may write, is fetched for writing
// now. No effect on what the program computes.
inline void anuncia_desperta(const agent& a) {
  base::prefetch_escriptura(&a.exec.aparcat);
}

// Work that agents' turns leave on the worker that ran them, for that
// worker's thread to finish between turns (capacitat_lots::vincula_pendents). The
// agents' own hand-offs held back past their turns are such work: handed in
// later, together, they cost their receivers fewer trips to other
// processors.
class pendents {
 public:
  // On worker `treballador`'s thread, never during a turn: finishes what the
  // turns that ran there left. It may wake agents (executor::desperta).
  virtual void completa(unsigned treballador) = 0;

 protected:
  ~pendents() = default;
};

// What an executor whose workers are shared by the agents offers for the
// agents' turns to batch their hand-offs per worker (executor::lots()): the
// workers, which one runs the caller, and work left on a worker for later.
// The domain asks for it once, when it creates the agents, and does without
// it when the executor offers none (every agent has a thread of its own).
class capacitat_lots {
 public:
  // The workers that agents' turns run on, that treballador_actual() names;
  // at least 1. Any thread; constant for the executor's life.
  virtual unsigned num_treballadors() const = 0;

  // The worker whose thread calls, 0 .. num_treballadors() - 1; -1 on any
  // other thread. Any thread.
  virtual int treballador_actual() const = 0;

  // Has each worker w call p.completa(w) on its own thread, between turns:
  // every few turns it runs (a bound of the executor's own), and before it
  // looks for work beyond its own queue, sleeps or lets go of the agents (so
  // before espera() returns). Driver only, before the first inicia(); p
  // must outlive the executor, whose idle workers may call it until they
  // stop.
  virtual void vincula_pendents(pendents& p) = 0;

  // True when the bodies all run on one thread, one turn after another, so
  // that what one agent hands another is still in that processor's cache
  // when the other reads it. Any thread; constant for the executor's life.
  virtual bool un_sol_fil() const = 0;

 protected:
  ~capacitat_lots() = default;
};

// An agent and its body, for executor::inicia_lot.
struct inici {
  agent* a;
  cos c;
};

// The agents of one array, for executor::inicia_latents: an executor can
// keep the array's first agent, its length and its stride instead of a
// pointer to each agent (8 bytes an agent of a large network).
class tira_agents {
 public:
  // The `nombre` agents of the array that starts at `primer`.
  template <class T>
  tira_agents(T* primer, std::size_t nombre)
      : primer_(reinterpret_cast<std::byte*>(static_cast<agent*>(primer))),
        nombre_(nombre),
        pas_(sizeof(T)) {
    static_assert(std::is_base_of_v<agent, T>);
  }

  std::size_t size() const { return nombre_; }
  bool empty() const { return nombre_ == 0; }
  // REQUIRES: k < size(). Each agent of the array has its agent part at
  // the same offset in it, so agent k's is k strides past the first's.
  agent& operator[](std::size_t k) const {
    return *std::launder(reinterpret_cast<agent*>(primer_ + k * pas_));
  }

 private:
  std::byte* primer_;
  std::size_t nombre_;
  std::size_t pas_;
};

class executor {
 public:
  virtual ~executor() = default;

  // Takes `a`'s body and schedules its first turn, after the bodies started
  // before it. Only the thread that owns the executor (the driver), before
  // espera(). Throws std::system_error or std::bad_alloc when it cannot.
  virtual void inicia(agent& a, cos c) = 0;

  // inicia() for every agent of `lot`, in its order, which an executor may
  // do in one step: the pool queues them all at once, so that its workers
  // do not wake for each one and queue for the lock the driver pushes
  // under. `iniciats` counts the bodies started; on a failure it throws
  // what inicia() throws, the first `iniciats` started and the others'
  // bodies left in `lot`. Driver only, as inicia().
  virtual void inicia_lot(std::span<inici> lot, std::size_t& iniciats) {
    for (iniciats = 0; iniciats < lot.size(); ++iniciats) {
      inici& i = lot[iniciats];
      inicia(*i.a, std::move(i.c));
    }
  }

  // Starts every agent of `lot`, in its order, latent (see the contract
  // above): each one's body is made at its first turn. An executor that
  // cannot start agents latent makes every body here and starts it as
  // inicia() does, which is what this default does. `iniciats` counts the
  // agents started; on a failure it throws what inicia() or fes_cos()
  // throws, the first `iniciats` started. Driver only, as inicia().
  virtual void inicia_latents(std::span<agent* const> lot,
                              std::size_t& iniciats) {
    for (iniciats = 0; iniciats < lot.size(); ++iniciats)
      inicia(*lot[iniciats], lot[iniciats]->fes_cos());
  }

  // The same for the agents of one array, which an executor may keep as
  // the array rather than as a list of agents.
  virtual void inicia_latents(tira_agents lot, std::size_t& iniciats) {
    for (iniciats = 0; iniciats < lot.size(); ++iniciats)
      inicia(lot[iniciats], lot[iniciats].fes_cos());
  }

  // Work for `a` has been published: makes it runnable if it is parked. Any
  // thread, any agent started here.
  virtual void desperta(agent& a) = 0;

  // desperta() for every agent started so far. Any thread.
  virtual void desperta_tots() = 0;

  // Runs `feina` once, on a thread of the executor's choosing, after the
  // bodies started so far have been scheduled, and returns when it has run;
  // an exception it throws is thrown here. Driver only. `feina` must not
  // wait for an agent. The pool runs it as a turn of its own, queued after
  // those first turns, so that with one worker it runs after them all; a
  // thread per agent runs it on the driver.
  virtual void executa(const std::function<void()>& feina) = 0;

  // Returns once every body started has returned. Driver only.
  virtual void espera() = 0;

  // True when a body may return to rest (see the contract above): its
  // agent's en_repos() is then asked. Any thread; the same for the
  // executor's life. By default false.
  virtual bool admet_repos() const { return false; }

  // The capability of lots when this executor offers it, else nullptr.
  // Any thread; the same for the executor's life.
  virtual capacitat_lots* lots() { return nullptr; }
};

}  // namespace execucio

#endif  // EXECUTOR_EXECUTOR_H_
