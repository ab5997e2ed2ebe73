// estres_mpi: tools/estres's cases, each run spread over every process of
// an MPI job as experimenta_mpi --repartit spreads a sweep's runs
// (escombrat_repartit.h): rank 0 draws the cases from the stress seed and
// runs each through an executor_repartit, its console text written as
// experimenta --sortida writes it; every other rank serves the runs with
// serveix_repartides until rank 0 ends the job's runs. Rank 0 checks each
// run with comprovacio::comprova on that text, its results file and its
// error line, as estres checks a run of the console program. A case whose
// k-th message's memory is refused (one in ten with messages) runs instead
// as the console program's session spread the same way (experimenta's runs
// take no allocation hook), on the case's typed answers, and is checked as
// estres checks it.
//
//   mpirun -np R estres_mpi [--execucions N] [--segons S] [--llavor L]
//                           [--salts H] [--termini T]
//
// The options are estres's. What the cases take, beside estres's networks,
// protocols, message counts and seeds: rank 0's pool 1 to 16 workers a
// run; rank r > 0's pool a count of 1 to 4 drawn once from the stress seed
// and r (serveix_repartides serves every run with the same pool). Not
// drawn: a thread per agent (a spread run's processes run pools). The
// executor_repartit runs have no dialogue, so their typed answers go unread.
// Rank 0's status, and so the job's: 0 when every run held, 1 on a
// violation (rank 0 describes it and every rank ends), 2 for bad arguments
// (every rank's). A run that does not end within the deadline ends rank 0,
// and with it the job, with 1.
//
// Thread safety: MPI is called, one call at a time (MPI_THREAD_SERIALIZED),
// from each run's thread and its link's thread on rank 0, and from the main
// thread and its link's thread elsewhere; rank 0's main thread calls MPI
// only when no run is under way.
#include <mpi.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "base/splitmix64.h"
#include "llegir_fitxer/fitxers.h"
#include "mpi/entorn.h"
#include "mpi/escombrat_repartit.h"
#include "mpi/repartit.h"
#include "tools/comu/carpeta_temporal.h"
#include "tools/estres/bucle.h"
#include "trameliquorvand/prova/execucio.h"
#include "trameliquorvand/trameliquorvand.h"

namespace {

namespace m = trameliquorvand_mpi;

constexpr char kNom[] = "estres_mpi";

// Rank r's pool workers (r > 0), the same for every run of the job.
unsigned treballadors_del_rang(std::uint64_t llavor, int rang) {
  const std::uint64_t v =
      base::barreja_splitmix64(m::llavor_del_rang(llavor, rang));
  return 1 + static_cast<unsigned>(v % 4);
}

std::string ambit(std::uint64_t llavor, int mida) {
  std::string s = "spread over " + std::to_string(mida) + " processes";
  if (mida < 2) return s;
  s += mida == 2 ? " (rank 1 with a pool of"
                 : " (ranks 1 to " + std::to_string(mida - 1) +
                       " with pools of";
  for (int r = 1; r < mida; ++r)
    s += (r > 1 ? ", " : " ") +
         std::to_string(treballadors_del_rang(llavor, r));
  return s + " workers)";
}

// What the console program would have left for the same run: its status,
// its console text (the file `consola`), its one error line, its results
// file.
comprovacio::execucio com_el_programa(const experimenta::resultat_execucio& r,
                                      const std::filesystem::path& consola) {
  comprovacio::execucio e;
  const bool ok =
      r.e.resum.resultat == trameliquorvand::resum_execucio::estat::ok;
  llegir_fitxer::lectura l =
      llegir_fitxer::sistema_disc(".").llegeix(consola.string());
  if (!r.consola_escrita ||
      l.resultat != llegir_fitxer::lectura::estat::llegit) {
    e.errors = "the console text was not written: " + l.motiu + "\n";
    return e;  // status -1: no check passes it
  }
  e.estat = ok ? 0 : 1;
  e.sortida = std::move(l.contingut);
  if (!ok)
    e.errors = std::string(trameliquorvand::kNomPrograma) + ": " +
               r.e.resum.motiu + "\n";
  e.resultats = r.e.resultats;
  return e;
}

// Rank 0: a case whose k-th message's memory is refused, as the console
// program's session spread over the job (trameliquorvand_mpi's run) with a
// repartiment_arrel of its own that ends as executor_repartit ends its
// runs (escombrat_repartit.h, invariant 1): the refusal comes after the
// network is shared, and the others are told the run does not go ahead.
comprovacio::execucio sessio(MPI_Comm comm, int mida, const estres::cas& c) {
  return m::executa_amb_arrel(comm, mida, [&](m::repartiment_arrel& a) {
    return estres::executa_cas(c, &a);
  });
}

// Rank 0: the loop, each case one run spread over the job; then the
// others' serveix_repartides ends.
int arrel(MPI_Comm comm, int mida, const estres::opcions& o) {
  std::optional<comu::carpeta_temporal> carpeta;
  try {
    carpeta.emplace("estres_mpi-", "per al text de les execucions");
  } catch (const std::exception& e) {
    std::cerr << kNom << ": " << e.what() << '\n';
    m::acaba_repartides(comm, mida);
    return 1;
  }
  const std::filesystem::path consola = carpeta->cami() / "consola.txt";
  m::executor_repartit executor(comm, mida);
  std::size_t index = 0;
  // The loop's run threads use these one at a time; they live until the
  // process ends (a hung run ends it from within estressa).
  const estres::programa p{
      .nom = kNom,
      .casos = {.fil_per_agent = false, .fallades = true, .dialeg = true},
      .ambit = ambit(static_cast<std::uint64_t>(o.llavor), mida),
      .com =
          [](const estres::cas& c) {
            return std::string(c.falla_missatge > 0
                                   ? "the console program's session"
                                   : "an executor_repartit run (stdin unread)");
          },
      .executa = [&](const estres::cas& c) {
        experimenta::peticio_execucio pe;
        pe.index = index++;
        pe.contingut = &c.fitxer;
        pe.protocol = c.protocol;
        pe.missatges = c.missatges;
        pe.llavor = c.llavor;
        pe.fils = c.treballadors;
        pe.consola = consola.string();
        // An exception out of the run is a violation like any other: its
        // status -1 passes no check.
        try {
          if (c.falla_missatge > 0) return sessio(comm, mida, c);
          executor.comenca(pe);
          return com_el_programa(executor.espera({})->second, consola);
        } catch (const std::exception& e) {
          comprovacio::execucio r;
          r.errors = std::string("exception out of the run: ") + e.what();
          r.errors += '\n';
          return r;
        }
      }};
  const int estat = estres::estressa(o, p);
  m::acaba_repartides(comm, mida);
  return estat;
}

}  // namespace

int main(int argc, char** argv) {
  m::entorn_mpi mpi(&argc, &argv, MPI_THREAD_SERIALIZED);
  if (mpi.nivell_fils() < MPI_THREAD_SERIALIZED) {
    if (mpi.es_arrel())
      std::cerr << kNom << ": MPI no admet fils (MPI_THREAD_SERIALIZED)\n";
    return 1;
  }
  // Every rank reads the same command line, so all choose the same way.
  const auto o = estres::llegeix_opcions(argc, argv);
  if (!o) {
    if (mpi.es_arrel()) std::cerr << estres::us(kNom) << '\n';
    return 2;
  }
  MPI_Comm comm;
  MPI_Comm_dup(MPI_COMM_WORLD, &comm);
  int estat = 0;
  if (mpi.es_arrel())
    estat = arrel(comm, mpi.mida(), *o);
  else
    m::serveix_repartides(comm, mpi.rang(), mpi.mida(),
                          treballadors_del_rang(
                              static_cast<std::uint64_t>(o->llavor),
                              mpi.rang()));
  MPI_Comm_free(&comm);
  return estat;
}
