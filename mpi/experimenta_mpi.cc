// experimenta_mpi: experimenta's sweep with its runs dealt over the ranks of
// an MPI job (mpi/repartiment_escombrat.h). Rank 0 reads the command line,
// writes every output and gives the exit status experimenta would
// (experimenta_lib.h); the other ranks run what it sends them. With
// --repartit (this program's own option, taken off before experimenta's
// parser sees the rest) each run is spread over every rank instead
// (mpi/escombrat_repartit.h).
#include <mpi.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mpi/entorn.h"
#include "mpi/escombrat_repartit.h"
#include "mpi/repartit.h"
#include "mpi/repartiment_escombrat.h"
#include "tools/comu/sortides.h"
#include "tools/experimenta/proces.h"
#include "tools/experimenta_lib.h"

namespace {

// A rank other than 0. A signal the launcher passes on ends it (rank 0
// gives its run up); an error here ends the whole job, since rank 0 would
// wait for this rank's outcome.
int serveix(int rang) {
  comu::inicia_eina();
  try {
    return trameliquorvand_mpi::serveix_execucions();
  } catch (const std::exception& e) {
    std::cerr << experimenta::kNomPrograma << ": rang " << rang << ": "
              << e.what() << '\n';
    std::cerr.flush();
    MPI_Abort(MPI_COMM_WORLD, 1);
    return 1;
  }
}

// Under mpirun a rank's standard error is a pipe to mpirun, which passes
// it on to its own: the bar is drawn when that one is a terminal. The
// launcher is the parent process (mpirun itself for the ranks it starts on
// its own machine, where rank 0 usually is); one whose standard error
// cannot be looked at (another user's, another system) draws none.
bool error_del_llancador_es_terminal() {
  const std::string cami = "/proc/" + std::to_string(::getppid()) + "/fd/2";
  const int fd = ::open(cami.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = ::isatty(fd) == 1;
  ::close(fd);
  return terminal;
}

constexpr const char* kOpcioRepartit = "--repartit";

// Rank 0's sweep, its runs handed to `executor`'s executors; `acaba` then
// ends the other ranks. A sweep a signal stopped may have left runs under
// way on other ranks: the job ends at once, with the status. Every other
// path out of the sweep, an error's included, goes through `acaba`.
int escombrat(const std::vector<std::string>& arguments,
              decltype(experimenta::context::executor) executor,
              const std::function<void()>& acaba) {
  experimenta::context c = experimenta::context_del_proces();
  c.barra_progres = c.barra_progres || error_del_llancador_es_terminal();
  c.executor = std::move(executor);
  const int estat = comu::protegeix(experimenta::kNomPrograma, std::cerr, [&] {
    return experimenta::executa_linia_ordres(arguments, c, std::cout,
                                             std::cerr);
  });
  if (estat > 128 && c.interrupcio && c.interrupcio() == estat - 128)
    trameliquorvand_mpi::acaba_per_senyal(estat);
  acaba();
  return estat;
}

// The sweep with each run spread over every rank: rank 0's side.
int escombrat_repartit(MPI_Comm comm, int mida,
                       const std::vector<std::string>& arguments) {
  return escombrat(
      arguments,
      [comm, mida](const experimenta::ordre&) {
        return std::make_unique<trameliquorvand_mpi::executor_repartit>(comm,
                                                                        mida);
      },
      [comm, mida] { trameliquorvand_mpi::acaba_repartides(comm, mida); });
}

}  // namespace

int main(int argc, char** argv) {
  // Every rank reads the same command line, so all choose the same way.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const auto opcio =
      std::find(arguments.begin(), arguments.end(), kOpcioRepartit);
  const bool repartit = opcio != arguments.end();
  if (repartit) arguments.erase(opcio);
  // A spread run's link thread calls MPI beside the main thread, one at a
  // time (repartit.h).
  const int nivell = repartit ? MPI_THREAD_SERIALIZED : MPI_THREAD_FUNNELED;
  trameliquorvand_mpi::entorn_mpi mpi(&argc, &argv, nivell);
  if (mpi.nivell_fils() < nivell) {
    if (mpi.es_arrel())
      std::cerr << experimenta::kNomPrograma << ": MPI no admet fils ("
                << (repartit ? "MPI_THREAD_SERIALIZED" : "MPI_THREAD_FUNNELED")
                << "), i cada execucio en fa servir\n";
    return 1;
  }
  if (repartit) {
    MPI_Comm comm;
    MPI_Comm_dup(MPI_COMM_WORLD, &comm);
    // A collective: every rank, rank 0 too, before the runs.
    const unsigned treballadors =
        trameliquorvand_mpi::treballadors_per_proces(comm);
    int estat = 0;
    if (mpi.es_arrel()) {
      estat = escombrat_repartit(comm, mpi.mida(), arguments);
    } else {
      comu::inicia_eina();
      trameliquorvand_mpi::serveix_repartides(comm, mpi.rang(), mpi.mida(),
                                              treballadors);
    }
    MPI_Comm_free(&comm);
    return estat;
  }
  if (!mpi.es_arrel()) return serveix(mpi.rang());
  const int mida = mpi.mida();
  return escombrat(
      arguments,
      [mida](const experimenta::ordre&) {
        return std::make_unique<trameliquorvand_mpi::executor_mpi>(mida);
      },
      [mida] { trameliquorvand_mpi::acaba_servidors(mida); });
}
