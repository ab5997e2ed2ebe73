// The console program with its run spread over the processes of an MPI job
// (mpi/repartit.h): `mpirun -np R trameliquorvand_mpi [--llavor S]`. Rank 0
// is the console program itself, with its dialogue, texts, checks, report and
// resultats.txt; the others hold the agents of their parts of the nodes
// (mpi/particio.h) and print nothing.
#include <mpi.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <unistd.h>

#include "base/frases.h"
#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/neteja.h"
#include "mpi/entorn.h"
#include "mpi/repartit.h"
#include "random/random.h"
#include "trameliquorvand/opcions.h"
#include "trameliquorvand/proces.h"
#include "trameliquorvand/trameliquorvand.h"

namespace {

namespace t = trameliquorvand;
namespace m = trameliquorvand_mpi;

// Rank 0's line when mpirun ends the job (it sends SIGTERM to every process
// once one has died), written by the handler before the clean-up's: made
// whole at the start, so that the handler only calls write().
char linia_aturat[256];
std::size_t mida_linia_aturat = 0;
struct sigaction neteja_sigterm;

extern "C" void en_sigterm(int senyal) {
  (void)!::write(STDERR_FILENO, linia_aturat, mida_linia_aturat);
  if (neteja_sigterm.sa_handler != SIG_DFL &&
      neteja_sigterm.sa_handler != SIG_IGN)
    neteja_sigterm.sa_handler(senyal);
  ::signal(senyal, SIG_DFL);
  ::raise(senyal);
}

void avisa_si_s_atura() {
  const std::string l = std::string(t::kNomPrograma) + ": " +
                        base::frases::treball_mpi_aturat() + "\n";
  mida_linia_aturat = std::min(l.size(), sizeof linia_aturat);
  std::memcpy(linia_aturat, l.data(), mida_linia_aturat);
  if (::sigaction(SIGTERM, nullptr, &neteja_sigterm) != 0 ||
      neteja_sigterm.sa_handler == SIG_IGN)
    return;
  struct sigaction sa {};
  sa.sa_handler = en_sigterm;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  ::sigaction(SIGTERM, &sa, nullptr);
}

// Rank 0: the console program's session, its run spread over the job.
int sessio(MPI_Comm comm, int mida, unsigned treballadors,
           std::uint64_t llavor) {
  t::prepara_sortida_estandard();
  llegir_fitxer::sistema_disc fitxers(".");
  m::repartiment_arrel repartit(comm, mida);
  const t::entorn env{.entrada = std::cin,
                      .sortida = std::cout,
                      .errors = std::cerr,
                      .llavor = llavor,
                      .fitxers = fitxers,
                      .treballadors = treballadors,
                      .repartit = &repartit};
  const int estat = t::executar(env);
  repartit.tanca();
  return estat;
}

}  // namespace

int main(int argc, char** argv) {
  // As the console program (main.cc): SIGPIPE's default, the standard
  // streams open, the clean-up on a signal (mpirun ends a job's processes
  // with SIGTERM), after MPI has installed its own handlers.
  std::signal(SIGPIPE, SIG_DFL);
  m::entorn_mpi mpi(&argc, &argv, MPI_THREAD_SERIALIZED);
  llegir_fitxer::prepara_proces();
  if (mpi.es_arrel()) avisa_si_s_atura();
  if (mpi.nivell_fils() < MPI_THREAD_SERIALIZED) {
    if (mpi.es_arrel())
      std::cerr << t::kNomPrograma << ": "
                << base::frases::mpi_sense_fils("MPI_THREAD_SERIALIZED",
                                                mpi.nivell_fils())
                << '\n';
    return 1;
  }
  // Every process reads the same line, so all refuse it together; rank 0
  // says so.
  const auto opcions = t::analitza_opcions(
      std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (const auto* error = std::get_if<std::string>(&opcions)) {
    if (mpi.es_arrel())
      std::cerr << t::kNomPrograma << ": " << *error << '\n';
    return t::kEstatOpcioDolenta;
  }
  MPI_Comm comm;
  MPI_Comm_dup(MPI_COMM_WORLD, &comm);
  const unsigned treballadors = m::treballadors_per_proces(comm);
  int estat = 0;
  if (mpi.es_arrel()) {
    const auto llavor = std::get<t::opcions_programa>(opcions).llavor;
    estat = sessio(comm, mpi.mida(), treballadors,
                   llavor ? *llavor : aleatori::llavor_de_hora(t::hora_del_dia()));
  } else {
    m::executa_secundari(comm, mpi.rang(), mpi.mida(), treballadors);
  }
  MPI_Comm_free(&comm);
  return estat;
}
