/*
 * Carries one simulation across the processes of an MPI job as two halves of one conversation:
 * rank 0's steps are spread over the methods of repartiment_arrel, the other ranks' run top to
 * bottom in executa_secundari. Both sides go through the same order: header, adjacency lists,
 * partition, go-ahead flag, the link's start and end, then the gathering of the rows. A step left
 * out on one side can leave the other waiting, so fase_ tells rank 0 which message it still owes
 * when a run stops early.
 */
#include "mpi/repartit.h"

#include <algorithm>
#include <new>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/frases.h"
#include "base/splitmix64.h"
#include "executor/piscina.h"
#include "mpi/espera.h"
#include "mpi/particio.h"
#include "random/random.h"
#include "trameliquorvand/agents.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/generador.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand_mpi {
namespace {

namespace t = trameliquorvand;
namespace frases = base::frases;

// The tag of a process's rows sent to rank 0 at the run's end. The link
// (enllac.h) probes for any tag, but on a communicator of its own.
constexpr int kEtiquetaFiles = 1;

// Brings every process's rows into rank 0's table: rank 0 holds every row,
// each other process its agents' in the order of their indexes (its nodes
// ascending), which land at their nodes' places through an indexed type.
void reuneix_files(MPI_Comm comm, int rang, int mida, const mapa_proces& mapa,
                   t::estat_simulacio& sim) {
  MPI_Datatype fila;
  // Rows travel as raw bytes, so the processes must agree on the layout of resultat.
  MPI_Type_contiguous(static_cast<int>(sizeof(t::resultat)), MPI_BYTE, &fila);
  MPI_Type_commit(&fila);
  if (rang != 0) {
    const std::span<t::resultat> meves = sim.llista_resultats.files();
    // A process without nodes sends nothing, and rank 0 skips it below, so neither side waits for
    // an empty message.
    if (!meves.empty()) {
      MPI_Request req;
      MPI_Isend(meves.data(), static_cast<int>(meves.size()), fila, 0,
                kEtiquetaFiles, comm, &req);
      espera(req);
    }
  } else {
    // One process at a time: a pass over the map each, and the places of
    // one process's rows at once (4 bytes a row).
    const std::span<t::resultat> totes = sim.llista_resultats.files();
    std::vector<int> llocs;
    for (int r = 1; r < mida; ++r) {
      llocs.clear();
      // k ascends as the sender's rows do. With part = {0, 1, 0, 1} and r = 1, llocs is {1, 3}:
      // the first row received goes to totes[1], the second to totes[3].
      for (std::size_t k = 0; k < mapa.part.size(); ++k)
        if (mapa.part[k] == r) llocs.push_back(static_cast<int>(k));
      if (llocs.empty()) continue;
      MPI_Datatype seves;
      MPI_Type_create_indexed_block(static_cast<int>(llocs.size()), 1,
                                    llocs.data(), fila, &seves);
      MPI_Type_commit(&seves);
      MPI_Request req;
      MPI_Irecv(totes.data(), 1, seves, r, kEtiquetaFiles, comm, &req);
      espera(req);
      MPI_Type_free(&seves);
    }
  }
  MPI_Type_free(&fila);
}

}  // namespace

// Ranks are spaced by a constant step before mixing, so rank 2 mixes llavor + 2 * kPasSplitMix64.
// The unsigned arithmetic may wrap, which is well defined.
std::uint64_t llavor_del_rang(std::uint64_t llavor, int rang) {
  if (rang == 0) return llavor;
  return base::barreja_splitmix64(llavor + static_cast<std::uint64_t>(rang) *
                                               base::kPasSplitMix64);
}

// Collective: every process of comm has to call it. With 16 usable processors and 4 processes on
// the machine each gets 4 workers; with 3 processors the division gives 0 and the outer max raises
// it to 1.
unsigned treballadors_per_proces(MPI_Comm comm) {
  MPI_Comm local;
  MPI_Comm_split_type(comm, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &local);
  int veins = 1;
  MPI_Comm_size(local, &veins);
  MPI_Comm_free(&local);
  const unsigned usables = execucio::processadors_disponibles();
  return std::max(1u, usables / static_cast<unsigned>(std::max(1, veins)));
}

repartiment_arrel::repartiment_arrel(MPI_Comm comm, int mida,
                                     tipus_particio tipus)
    : comm_(comm), mida_(mida), tipus_(tipus) {}

repartiment_arrel::~repartiment_arrel() = default;

t::part_simulacio repartiment_arrel::comparteix(
    const t::tt& matriu, const t::parametres_simulacio& p) {
  const capcalera_execucio h{.hi_ha_execucio = 1,
                             .num_nodes = matriu.num_nodes(),
                             .protocol = p.protocol,
                             .num_missatges = p.num_missatges,
                             .llavor = p.llavor,
                             .limit_salts = p.limit_salts,
                             .num_veins = matriu.total_uns(),
                             .numera_missatges = p.salts != nullptr ? 1 : 0};
  difon_capcalera(comm_, h);
  // From the header on the others are bound to this run and will wait for a go-ahead flag; the
  // phase records that it is owed.
  fase_ = fase::compartida;
  difon_llistes(comm_, h, &matriu);
  mapa_ = mapa_del_proces(
      difon_particio(comm_, h, particio(matriu, mida_, tipus_)), 0);
  enllac_ = std::make_unique<enllac>(comm_, 0, mida_, mapa_,
                                     h.numera_missatges != 0);
  return {.agents = mapa_.mapa(),
          .totes_les_files = true,
          .remot = enllac_.get(),
          .lliuraments_fora = false};
}

// The flag releases the others from their wait. The clock starts after it, so sharing out the
// network is not timed.
void repartiment_arrel::comenca(t::estat_simulacio& sim) {
  difon_endavant(comm_, true);
  fase_ = fase::comencada;
  inici_ = std::chrono::steady_clock::now();
  enllac_->comenca(sim);
}

void repartiment_arrel::espera_fi(t::estat_simulacio&) {
  // The link's thread ends once the run has ended everywhere.
  enllac_->acaba();
  segons_ = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                          inici_)
                .count();
}

// REQUIRES: comparteix has built the link. The rows are gathered only once the link has ended, as
// in executa_secundari.
void repartiment_arrel::acaba(t::estat_simulacio& sim) {
  enllac_->acaba();
  reuneix_files(comm_, 0, mida_, mapa_, sim);
  fase_ = fase::acabada;
}

// Sends at most one message: an empty header from inici, or a false go-ahead from compartida. A
// second call sends nothing, since the phase is then acabada.
void repartiment_arrel::tanca() {
  if (fase_ == fase::inici) difon_capcalera(comm_, {});
  if (fase_ == fase::compartida) difon_endavant(comm_, false);
  fase_ = fase::acabada;
}

void repartiment_arrel::acaba_execucio() {
  if (fase_ == fase::compartida) difon_endavant(comm_, false);
  // inici is kept, so that tanca can still send the empty header.
  if (fase_ != fase::inici) fase_ = fase::acabada;
}

const estadistiques_enllac* repartiment_arrel::estadistiques() const {
  return enllac_ != nullptr ? &enllac_->estadistiques() : nullptr;
}

std::optional<estadistiques_enllac> executa_secundari(MPI_Comm comm, int rang,
                                                      int mida,
                                                      unsigned treballadors) {
  const capcalera_execucio h = difon_capcalera(comm, {});
  if (h.hi_ha_execucio == 0) return std::nullopt;
  llistes l = difon_llistes(comm, h, nullptr);
  const mapa_proces mapa =
      mapa_del_proces(difon_particio(comm, h, {}), rang);
  // A matrix that does not fit in memory is noted, not thrown: this process still has to take part
  // in the go-ahead flag that follows.
  std::optional<std::string> error;
  std::optional<t::tt> matriu;
  try {
    matriu.emplace(t::tt::de_llistes(l.graus, std::move(l.veins)));
  } catch (const std::bad_alloc&) {
    error = frases::sense_memoria_matriu(h.num_nodes);
  }
  l = {};
  aleatori::generador random(llavor_del_rang(h.llavor, rang));
  std::ostream sense_consola(nullptr);
  // Declared before sim, which holds a pointer to it, so it is destroyed after sim.
  enllac e(comm, rang, mida, mapa, h.numera_missatges != 0);
  t::estat_simulacio sim(h.num_missatges, h.num_nodes, h.protocol, random,
                         sense_consola, nullptr, h.limit_salts,
                         {.agents = mapa.mapa(),
                          .totes_les_files = false,
                          .remot = &e,
                          .lliuraments_fora = true});
  {
    // The inner block destroys the agents before the rows are gathered.
    std::optional<t::grup_agents> agents;
    if (error) sim.falla(*error);
    try {
      if (matriu) {
        agents.emplace(sim, *matriu,
                       t::opcions_executor{.tipus = t::tipus_executor::piscina,
                                           .treballadors = treballadors});
        agents->inicia();
      }
    } catch (const base::error_programa& err) {
      sim.falla(err.what());
    } catch (const std::bad_alloc&) {
      sim.falla(frases::sense_memoria_node(
          mapa.nodes.empty() ? 1 : mapa.nodes.front()));
    }
    // Refused, or failed before the first hand-off, on rank 0: no run.
    if (!difon_endavant(comm, false)) return estadistiques_enllac{};
    e.comenca(sim);
    // The link's thread ends once rank 0 has ended the run; the executor's
    // own wait would wake at every agent that starts meanwhile.
    e.acaba();
    if (agents) agents->espera();
  }
  reuneix_files(comm, rang, mida, mapa, sim);
  return e.estadistiques();
}

}  // namespace trameliquorvand_mpi
