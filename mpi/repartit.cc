#include "mpi/repartit.h"

#include <algorithm>
#include <new>
#include <ostream>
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

// Brings every process's rows of its block into rank 0's table: rank 0
// holds every row, each other process its block's.
void reuneix_files(MPI_Comm comm, int rang, int mida,
                   const std::vector<std::int32_t>& primers,
                   t::estat_simulacio& sim) {
  MPI_Datatype fila;
  MPI_Type_contiguous(static_cast<int>(sizeof(t::resultat)), MPI_BYTE, &fila);
  MPI_Type_commit(&fila);
  std::vector<int> comptes(static_cast<std::size_t>(mida));
  std::vector<int> desplacaments(static_cast<std::size_t>(mida));
  for (std::size_t r = 0; r < comptes.size(); ++r) {
    comptes[r] = primers[r + 1] - primers[r];
    desplacaments[r] = primers[r] - 1;
  }
  t::resultat buit;
  MPI_Request req;
  if (rang == 0) {
    t::resultat* totes = sim.num_nodes > 0 ? &sim.llista_resultats(1) : &buit;
    MPI_Igatherv(MPI_IN_PLACE, 0, fila, totes, comptes.data(),
                 desplacaments.data(), fila, 0, comm, &req);
  } else {
    const int n = comptes[static_cast<std::size_t>(rang)];
    t::resultat* meves =
        n > 0 ? &sim.llista_resultats(primers[static_cast<std::size_t>(rang)])
              : &buit;
    MPI_Igatherv(meves, n, fila, nullptr, nullptr, nullptr, fila, 0, comm,
                 &req);
  }
  espera(req);
  MPI_Type_free(&fila);
}

}  // namespace

std::uint64_t llavor_del_rang(std::uint64_t llavor, int rang) {
  if (rang == 0) return llavor;
  return base::barreja_splitmix64(llavor + static_cast<std::uint64_t>(rang) *
                                               base::kPasSplitMix64);
}

unsigned treballadors_per_proces(MPI_Comm comm) {
  MPI_Comm local;
  MPI_Comm_split_type(comm, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &local);
  int veins = 1;
  MPI_Comm_size(local, &veins);
  MPI_Comm_free(&local);
  const unsigned usables = execucio::processadors_disponibles();
  return std::max(1u, usables / static_cast<unsigned>(std::max(1, veins)));
}

repartiment_arrel::repartiment_arrel(MPI_Comm comm, int mida)
    : comm_(comm), mida_(mida) {}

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
  fase_ = fase::compartida;
  std::vector<std::int32_t> primers =
      blocs_per_graus(difon_llistes(comm_, h, &matriu).graus, mida_);
  const std::int32_t propis = primers[1] - 1;
  enllac_ = std::make_unique<enllac>(comm_, 0, mida_, std::move(primers),
                                     h.numera_missatges != 0);
  return {.primer = 1,
          .num_agents = propis,
          .primera_fila = 1,
          .num_files = -1,
          .remot = enllac_.get(),
          .lliuraments_fora = false};
}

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

void repartiment_arrel::acaba(t::estat_simulacio& sim) {
  enllac_->acaba();
  reuneix_files(comm_, 0, mida_, enllac_->primers(), sim);
  fase_ = fase::acabada;
}

void repartiment_arrel::tanca() {
  if (fase_ == fase::inici) difon_capcalera(comm_, {});
  if (fase_ == fase::compartida) difon_endavant(comm_, false);
  fase_ = fase::acabada;
}

void repartiment_arrel::acaba_execucio() {
  if (fase_ == fase::compartida) difon_endavant(comm_, false);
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
  const std::vector<std::int32_t> primers = blocs_per_graus(l.graus, mida);
  const auto r = static_cast<std::size_t>(rang);
  const std::int32_t primer = primers[r];
  const std::int32_t propis = primers[r + 1] - primer;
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
  enllac e(comm, rang, mida, primers, h.numera_missatges != 0);
  t::estat_simulacio sim(h.num_missatges, h.num_nodes, h.protocol, random,
                         sense_consola, nullptr, h.limit_salts,
                         {.primer = primer,
                          .num_agents = propis,
                          .primera_fila = primer,
                          .num_files = propis,
                          .remot = &e,
                          .lliuraments_fora = true});
  {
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
      sim.falla(frases::sense_memoria_node(primer));
    }
    // Refused, or failed before the first hand-off, on rank 0: no run.
    if (!difon_endavant(comm, false)) return estadistiques_enllac{};
    e.comenca(sim);
    // The link's thread ends once rank 0 has ended the run; the executor's
    // own wait would wake at every agent that starts meanwhile.
    e.acaba();
    if (agents) agents->espera();
  }
  reuneix_files(comm, rang, mida, primers, sim);
  return e.estadistiques();
}

}  // namespace trameliquorvand_mpi
