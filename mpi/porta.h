// A gateway: an agent of the pool that hands in the hand-offs arriving from
// other processes (enllac.h). The link's thread receives a batch and leaves
// it with one of its process's gateways, with one wake for the batch; the
// gateway's turn, on a worker, hands each record to its receiver as a
// hand-off made inside the pool: the receivers it wakes go to that
// worker's own queue, in lots (piscina.h), instead of each one to the queue
// of work from outside the pool with a wake of a sleeping worker, and the
// link's thread, the one thread of the process that calls MPI, is left to
// send and receive.
//
// Thread safety: deixa() from the link's thread (any thread); the batches
// left are under mutex_, with hi_ha_ set under it too. te_feina() from any
// thread. Everything else is the body's, which runs on one worker at a
// time (executor.h).
#ifndef MPI_PORTA_H_
#define MPI_PORTA_H_

#include <atomic>
#include <cstdint>
#include <new>
#include <vector>

#include "base/error.h"
#include "base/frases.h"
#include "base/sincronitzacio.h"
#include "executor/executor.h"
#include "trameliquorvand/bustia.h"
#include "trameliquorvand/estat.h"

namespace trameliquorvand_mpi {

// Runs f(); a failure in it (no memory, or the program's own error) fails
// `sim`'s run with its line, `rang` naming this process in a memory one.
// False when it failed. The link's thread and the gateways share it, so
// that a failure there and here ends the run alike.
template <typename F>
bool falla_la_simulacio_si_cal(trameliquorvand::estat_simulacio& sim, int rang,
                               F f) {
  try {
    f();
    return true;
  } catch (const std::bad_alloc&) {
    sim.falla(base::frases::sense_memoria_remots(rang));
  } catch (const base::error_programa& e) {
    sim.falla(e.what());
  }
  return false;
}

// The hand-offs of a kPassa batch (enllac.h's wire format) into the agents
// of `sim`, their entries taken from `externes`; `numerats`: each record
// carries its message's number (enllac.h), which names the message here as
// its sender named it. The records are dropped
// once the run is over. Throws std::bad_alloc when a mark or an entry
// cannot be had.
// REQUIRES: the caller owns `externes`.
void lliura_passades(trameliquorvand::estat_simulacio& sim,
                     const std::vector<char>& bytes,
                     trameliquorvand::bustia::lot_externes& externes,
                     bool numerats);

class porta final : public execucio::agent {
 public:
  // A gateway into the agents of `sim` on `executor`, which must outlive
  // it; `rang` names this process in a memory failure's line; `numerats`
  // as for lliura_passades.
  porta(trameliquorvand::estat_simulacio& sim, execucio::executor& executor,
        int rang, bool numerats);

  // Leaves the batch `bytes` for the gateway's next turn and wakes it if
  // it was waiting. Throws std::bad_alloc, leaving nothing, when the
  // batch's place cannot be had.
  void deixa(std::vector<char> bytes) EXCLUDES(mutex_);

  bool te_feina() const override;

  // The body: a turn hands in every batch left, until the run ends. A
  // failure (no memory for a mark or an entry) ends the run.
  execucio::cos cos();

 private:
  // co_await espera{*this}: suspends while no batch was left and the run
  // goes on.
  struct espera {
    const porta& p;
    bool await_ready() const { return p.te_feina(); }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
  };

  // One turn: the batches left, handed in. False when it failed.
  bool torn() noexcept EXCLUDES(mutex_);

  trameliquorvand::estat_simulacio& sim_;
  execucio::executor& executor_;
  const int rang_;
  const bool numerats_;

  // Shared with the link's thread.
  base::mutex mutex_;
  std::vector<std::vector<char>> deixats_ GUARDED_BY(mutex_);
  // True when deixats_ holds a batch; set and cleared under mutex_,
  // sequentially consistent, so that te_feina() reads it without the lock
  // (executor.h: the work is published before the wake).
  std::atomic<bool> hi_ha_{false};

  // The body's own.
  std::vector<std::vector<char>> presos_;
  trameliquorvand::bustia::lot_externes externes_;
};

}  // namespace trameliquorvand_mpi

#endif  // MPI_PORTA_H_
