// Hops a second of one run spread over the processes of an MPI job
// (mpi/repartit.h), against one process with the same total workers:
//
//   mpirun -np R --bind-to none [--mca btl self,vader|self,tcp]
//     build/bench/repartit_mpi --xarxa FITXER --protocol P --missatges M
//                              --treballadors W [--llavor S] [--limit L]
//                              [--sol] [--particio blocs|veins]
// (one command line)
//
// Each process runs W pool workers. --sol (with -np 1): the run in one
// process without the seam, timed at the same points. --particio: how the
// nodes are dealt (mpi/particio.h; the neighbour-keeping parts unless told).
// The time is from the hand-offs' start (after the load, the agents and the
// messages) to the end of rank 0's agents; hops are the run's own count (the
// delivered messages' distances, and `limit` for each message lost at a hop
// limit). Rank 0 prints one line: the figures, the link's batches (hand-offs
// a batch, bytes a hand-off) summed over the processes, and each process's
// peak resident memory (getrusage, a whole-process figure).
#include <mpi.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "llegir_fitxer/fitxers.h"
#include "mpi/difusio.h"
#include "mpi/entorn.h"
#include "mpi/repartit.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/generador.h"
#include "trameliquorvand/simula.h"

namespace {

namespace t = trameliquorvand;
namespace m = trameliquorvand_mpi;

struct opcions {
  std::string xarxa;
  std::int32_t protocol = 1;
  std::int32_t missatges = 1000;
  unsigned treballadors = 1;
  std::uint64_t llavor = 1;
  std::int64_t limit = 0;
  bool sol = false;
  m::tipus_particio particio = m::tipus_particio::veins;
};

opcions llegeix(int argc, char** argv) {
  opcions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto valor = [&] { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--xarxa") o.xarxa = valor();
    else if (a == "--protocol") o.protocol = std::atoi(valor());
    else if (a == "--missatges") o.missatges = std::atoi(valor());
    else if (a == "--treballadors") o.treballadors = static_cast<unsigned>(std::atoi(valor()));
    else if (a == "--llavor") o.llavor = std::strtoull(valor(), nullptr, 10);
    else if (a == "--limit") o.limit = std::atoll(valor());
    else if (a == "--sol") o.sol = true;
    else if (a == "--particio")
      o.particio = std::string_view(valor()) == "blocs" ? m::tipus_particio::blocs
                                                        : m::tipus_particio::veins;
  }
  return o;
}

// The run in one process, timed from the same point as a spread run.
class nomes_temps final : public t::repartiment {
 public:
  t::part_simulacio comparteix(const t::tt&, const t::parametres_simulacio&) override {
    return {};
  }
  void comenca(t::estat_simulacio&) override { inici_ = std::chrono::steady_clock::now(); }
  void espera_fi(t::estat_simulacio&) override {}
  void acaba(t::estat_simulacio&) override {
    segons = std::chrono::duration<double>(std::chrono::steady_clock::now() - inici_).count();
  }
  double segons = 0;

 private:
  std::chrono::steady_clock::time_point inici_;
};

long pic_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  m::entorn_mpi mpi(&argc, &argv, MPI_THREAD_SERIALIZED);
  const opcions o = llegeix(argc, argv);
  MPI_Comm comm;
  MPI_Comm_dup(MPI_COMM_WORLD, &comm);
  m::estadistiques_enllac e{};
  double segons = 0;
  t::resum_execucio r;
  if (mpi.es_arrel()) {
    llegir_fitxer::sistema_disc fitxers(".");
    t::parametres_simulacio p{.fitxers = fitxers, .xarxa = o.xarxa};
    p.protocol = o.protocol;
    p.num_missatges = o.missatges;
    p.llavor = o.llavor;
    p.treballadors = o.treballadors;
    p.limit_salts = o.limit;
    nomes_temps sol;
    m::repartiment_arrel repartit(comm, mpi.mida(), o.particio);
    p.repartit = o.sol ? static_cast<t::repartiment*>(&sol) : &repartit;
    r = t::simula(p);
    repartit.tanca();
    segons = o.sol ? sol.segons : repartit.segons_en_marxa();
    if (!o.sol && repartit.estadistiques() != nullptr) e = *repartit.estadistiques();
    if (r.resultat != t::resum_execucio::estat::ok)
      std::cerr << "repartit_mpi: " << r.motiu << '\n';
  } else {
    if (auto s = m::executa_secundari(comm, mpi.rang(), mpi.mida(), o.treballadors))
      e = *s;
  }
  std::int64_t locals[5] = {e.lots_passa, e.passades, e.bytes_passa, e.lots_lliura,
                            e.lliurades};
  std::int64_t totals[5] = {};
  MPI_Reduce(locals, totals, 5, MPI_INT64_T, MPI_SUM, 0, comm);
  long pic = pic_kib();
  std::vector<long> pics(static_cast<std::size_t>(mpi.mida()));
  MPI_Gather(&pic, 1, MPI_LONG, pics.data(), 1, MPI_LONG, 0, comm);
  if (mpi.es_arrel()) {
    // A message lost at the limit made `limit` hand-offs.
    const std::int64_t salts = r.salts + r.perduts * o.limit;
    std::cout << (o.sol ? "sol" : "repartit") << " processos=" << mpi.mida()
              << " treballadors=" << o.treballadors << " salts=" << salts
              << " perduts=" << r.perduts << " segons=" << segons
              << " salts/s=" << (segons > 0 ? static_cast<double>(salts) / segons : 0)
              << " lots=" << totals[0] << " passades=" << totals[1]
              << " passades/lot=" << (totals[0] > 0 ? double(totals[1]) / totals[0] : 0)
              << " bytes/passada=" << (totals[1] > 0 ? double(totals[2]) / totals[1] : 0)
              << " lliurades_remotes=" << totals[4] << " pics_MiB=";
    for (std::size_t k = 0; k < pics.size(); ++k)
      std::cout << (k ? "," : "") << pics[k] / 1024;
    std::cout << '\n';
  }
  MPI_Comm_free(&comm);
  return 0;
}
