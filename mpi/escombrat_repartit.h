// experimenta_mpi --repartit: each run of the sweep spread over every rank
// of the job, as trameliquorvand_mpi spreads its one run (repartit.h). Rank
// 0 runs experimenta's sweep with executor_repartit, whose runs go one at a
// time through simula with a repartiment_arrel of their own; every other
// rank serves runs with serveix_repartides until rank 0's acaba_repartides
// says the sweep is over. Rank 0 reads the networks and writes every row.
//
// Invariants the code relies on:
//  (1) every rank > 0 is in serveix_repartides while rank 0 runs the sweep,
//      and every run rank 0 starts ends, on every path that does not end
//      the job, with its repartiment_arrel back where the others wait for
//      the next run's header (repartiment_arrel::acaba_execucio);
//  (2) rank 0 calls acaba_repartides exactly once, after the last run, on
//      every path out of the sweep but a signal's (the job ends then).
//
// Thread safety: MPI is called from each process's main thread and its
// link's thread, one at a time (MPI_THREAD_SERIALIZED, as
// trameliquorvand_mpi); the executor is used from the sweep's thread.
#ifndef MPI_ESCOMBRAT_REPARTIT_H_
#define MPI_ESCOMBRAT_REPARTIT_H_

#include <mpi.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "mpi/repartit.h"
#include "tools/experimenta/executors.h"

namespace trameliquorvand_mpi {

// Rank 0: f(arrel) with a repartiment_arrel of its own for one run, which
// ends (acaba_execucio) whichever way f leaves, an exception passed on
// after it (invariant 1: simula ends a run it leaves by an exception, so
// the arrel is then before comenca or past acaba).
template <typename F>
std::invoke_result_t<F&, repartiment_arrel&> executa_amb_arrel(MPI_Comm comm,
                                                               int mida, F f) {
  repartiment_arrel arrel(comm, mida);
  std::optional<std::invoke_result_t<F&, repartiment_arrel&>> r;
  try {
    r.emplace(f(arrel));
  } catch (...) {
    arrel.acaba_execucio();
    throw;
  }
  arrel.acaba_execucio();
  return std::move(*r);
}

// Rank 0's executor: one place; each run, whole on comenca, spread over the
// `mida` processes of `comm`. REQUIRES: the others in serveix_repartides.
class executor_repartit : public experimenta::executor_execucions {
 public:
  executor_repartit(MPI_Comm comm, int mida) : comm_(comm), mida_(mida) {}

  std::size_t places() const override { return 1; }
  // Runs `p` to its end before it returns. An exception out of the run is
  // passed on once the others wait for the next run's header again
  // (simula ends a run it leaves that way: invariant 1).
  void comenca(const experimenta::peticio_execucio& p) override;
  // The run comenca ran. REQUIRES: one not yet given.
  std::optional<std::pair<std::size_t, experimenta::resultat_execucio>> espera(
      const std::function<bool()>& atura) override;

 private:
  MPI_Comm comm_;
  const int mida_;
  std::optional<std::pair<std::size_t, experimenta::resultat_execucio>> feta_;
};

// A rank other than 0: takes part in every run rank 0 spreads, each with
// `treballadors` pool workers, until acaba_repartides. Returns 0.
int serveix_repartides(MPI_Comm comm, int rang, int mida,
                       unsigned treballadors);

// Rank 0, once the sweep is over: the others' serveix_repartides ends
// (invariant 2).
void acaba_repartides(MPI_Comm comm, int mida);

}  // namespace trameliquorvand_mpi

#endif  // MPI_ESCOMBRAT_REPARTIT_H_
