// A sweep dealt over MPI ranks: rank 0 runs experimenta's sweep as it is,
// with executor_mpi as its executor; every other rank serves runs
// (serveix_execucions) until rank 0 tells it the sweep is over
// (acaba_servidors). Each rank is one place: one run at a time, whole, with
// the run's own --fils workers; rank 0 runs one too, on a thread of its own,
// while its main thread deals the runs out as ranks free up and takes their
// outcomes back. A rank gets a network's text with the first run on it.
//
// Messages (MPI_COMM_WORLD, bytes of mpi/serialitzacio.h): rank 0 sends
// kEtiquetaPeticio and kEtiquetaFi, the others send kEtiquetaResultat. A
// rank waiting for its peers sleeps between looks (mpi/espera.h)
// instead of spinning in MPI's blocking calls.
//
// Invariants the code relies on:
//  (1) a serving rank has at most one run from rank 0 at a time, and sends
//      exactly one outcome for it before it reads another message;
//  (2) rank 0 sends kEtiquetaFi to every other rank exactly once, after
//      the last outcome it waits for, on every path out of the sweep but a
//      signal's, which ends the whole job instead, so no rank waits for a
//      message that will not come.
// A rank that dies is not outlived: MPI's default error handler and the
// launcher end the whole job.
//
// Thread safety: MPI is called only from each process's main thread (the
// level MPI_THREAD_FUNNELED); rank 0's own runs go on executor_local's
// thread, which does not call MPI.
#ifndef MPI_REPARTIMENT_ESCOMBRAT_H_
#define MPI_REPARTIMENT_ESCOMBRAT_H_

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/experimenta/executors.h"

namespace trameliquorvand_mpi {

inline constexpr int kEtiquetaPeticio = 1;
inline constexpr int kEtiquetaResultat = 2;
inline constexpr int kEtiquetaFi = 3;

// Rank 0's executor over the job's `mida` ranks. REQUIRES: mida >= 1; the
// other ranks are in serveix_execucions. The destructor waits for the
// outcomes still under way (invariant 1), so the ranks are idle after it.
class executor_mpi : public experimenta::executor_execucions {
 public:
  explicit executor_mpi(int mida);
  ~executor_mpi() override;

  std::size_t places() const override { return places_; }
  void comenca(const experimenta::peticio_execucio& p) override;
  // Once `atura` says so, the other ranks' runs are given up (the launcher
  // that passed the signal on ends them, and the caller ends the job:
  // acaba_per_senyal); this rank's own run is waited for by the destructor.
  std::optional<std::pair<std::size_t, experimenta::resultat_execucio>> espera(
      const std::function<bool()>& atura) override;

 private:
  // The outcome from another rank, once one has come; its console text, if
  // any, written to its file here.
  bool rep_resultat(std::pair<std::size_t, experimenta::resultat_execucio>& r);

  const std::size_t places_;
  experimenta::executor_local local_{1};
  bool local_lliure_ = true;
  bool abandonat_ = false;
  std::vector<int> lliures_;                // ranks with no run
  std::map<int, std::size_t> ocupats_;      // rank -> run index
  std::vector<std::set<std::size_t>> xarxes_enviades_;  // per rank
  std::map<std::size_t, std::string> consoles_;  // run index -> file
};

// A rank other than 0: runs what rank 0 sends until kEtiquetaFi. Returns 0.
// Throws error_missatge for a message it cannot read (the caller ends the
// job: rank 0 would wait for its outcome).
int serveix_execucions();

// Rank 0, once the sweep is over: kEtiquetaFi to ranks 1..mida-1
// (invariant 2).
void acaba_servidors(int mida);

// Rank 0, once a signal stopped the sweep: the whole job ended with
// `estat` (MPI_Abort), since other ranks may be mid-run. Does not return.
[[noreturn]] void acaba_per_senyal(int estat);

}  // namespace trameliquorvand_mpi

#endif  // MPI_REPARTIMENT_ESCOMBRAT_H_
