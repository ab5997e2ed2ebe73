// One run spread over the processes of an MPI job. Rank 0 holds the
// dialogue, reads the network, makes the messages, keeps the monitor (the
// trace lines and the figures) and writes the report, through the one run
// API (simula.h) given a repartiment_arrel; every other process runs
// executa_secundari, which holds the agents of its part of the nodes and
// sends its deliveries to rank 0. Nothing else differs from a run in one process:
// the same checks, refusals and texts, all of them rank 0's.
//
// What each process holds: the whole adjacency lists (4 bytes a node for
// the offsets and 4 an entry; rank 0 reads them, the others get them from
// it, difusio.h), where every node's agent is (4 bytes a node, particio.h's
// mapa_proces) and the agents, mailboxes and rows of its own part only;
// rank 0 also every row for the report and every message as generated. The lists are what routing reads at every hop and what the
// check for impossible runs (analisi.h) walks, which rank 0 makes over the
// whole network as before; beside the agents (64 bytes a node and their
// rows, mailboxes and frames) they are small.
//
// The draws: rank 0's stream is the run's own seed's, so the messages are
// those of a one-process run with that seed and its agents then draw from
// the same stream; process r > 0 draws from a stream seeded with
// llavor_del_rang(seed, r).
//
// Thread safety: the driver's thread of each process.
#ifndef MPI_REPARTIT_H_
#define MPI_REPARTIT_H_

#include <mpi.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "mpi/difusio.h"
#include "mpi/enllac.h"
#include "mpi/particio.h"
#include "trameliquorvand/repartiment.h"
#include "trameliquorvand/simula.h"

namespace trameliquorvand_mpi {

// The seed of process r's stream: the run's for rank 0, for the others a
// SplitMix64 value of it and r, different for every rank.
std::uint64_t llavor_del_rang(std::uint64_t llavor, int rang);

// Pool workers for each of the processes on this machine: the processors
// this process may use shared among them (at least 1).
unsigned treballadors_per_proces(MPI_Comm comm);

class repartiment_arrel final : public trameliquorvand::repartiment {
 public:
  // `comm`: every process of the run; this one is its rank 0. The nodes
  // are dealt by `tipus` (rank 0 makes the parts and sends them).
  repartiment_arrel(MPI_Comm comm, int mida,
                    tipus_particio tipus = tipus_particio::veins);
  ~repartiment_arrel() override;

  trameliquorvand::part_simulacio comparteix(
      const trameliquorvand::tt& matriu,
      const trameliquorvand::parametres_simulacio& p) override;
  void comenca(trameliquorvand::estat_simulacio& sim) override;
  void espera_fi(trameliquorvand::estat_simulacio& sim) override;
  void acaba(trameliquorvand::estat_simulacio& sim) override;

  // Once the session is over: tells the other processes there is no run,
  // or that it does not go ahead, when it did not get that far.
  void tanca();

  // After one run of a session of several (each with its own
  // repartiment_arrel): when the run got only as far as comparteix, tells
  // the others it does not go ahead; when it never got there, nothing (they
  // still wait for the next run's header). Such a session ends with tanca()
  // on a repartiment_arrel that had no run, which tells them there is none.
  // REQUIRES: the run is not between comenca and acaba.
  void acaba_execucio();

  // After a run that got to acaba: its link's figures and the time from
  // comenca to the end of the agents here.
  const estadistiques_enllac* estadistiques() const;
  double segons_en_marxa() const { return segons_; }

 private:
  enum class fase { inici, compartida, comencada, acabada };
  MPI_Comm comm_;
  const int mida_;
  const tipus_particio tipus_;
  fase fase_ = fase::inici;
  mapa_proces mapa_;  // from comparteix on; outlives the link
  std::unique_ptr<enllac> enllac_;
  std::chrono::steady_clock::time_point inici_;
  double segons_ = 0;
};

// The run as a process other than rank 0 takes part in it, until rank 0
// ends it; `treballadors` its pool's workers. Returns its link's figures
// (none when there was no run).
std::optional<estadistiques_enllac> executa_secundari(MPI_Comm comm, int rang,
                                                      int mida,
                                                      unsigned treballadors);

}  // namespace trameliquorvand_mpi

#endif  // MPI_REPARTIT_H_
