#include "mpi/repartiment_escombrat.h"

#include <mpi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "base/error.h"
#include "base/frases.h"
#include "llegir_fitxer/fitxers.h"
#include "mpi/espera.h"
#include "mpi/serialitzacio.h"
#include "tools/experimenta/execucio.h"

namespace trameliquorvand_mpi {
namespace {

using experimenta::peticio_execucio;
using experimenta::resultat_execucio;

// How long a rank waiting for its peers sleeps at most between two looks
// (mpi/espera.h): a reply that comes while it sleeps waits at most 2 ms.
constexpr int kPausaMaxima = 2000;

void envia(const std::string& bytes, int desti, int etiqueta) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    throw error_missatge("missatge de " + std::to_string(bytes.size()) +
                         " bytes, mes del que MPI envia d'un cop");
  MPI_Request peticio;
  MPI_Isend(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, desti,
            etiqueta, MPI_COMM_WORLD, &peticio);
  espera(peticio, kPausaMaxima);
}

// The message `estat` announced (MPI_Iprobe), received whole.
std::string rep(const MPI_Status& estat) {
  int mida = 0;
  MPI_Get_count(&estat, MPI_BYTE, &mida);
  std::string bytes(static_cast<std::size_t>(mida), '\0');
  MPI_Recv(bytes.data(), mida, MPI_BYTE, estat.MPI_SOURCE, estat.MPI_TAG,
           MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  return bytes;
}

bool hi_ha_missatge(int origen, int etiqueta, MPI_Status& estat) {
  int hi_es = 0;
  MPI_Iprobe(origen, etiqueta, MPI_COMM_WORLD, &hi_es, &estat);
  return hi_es != 0;
}

// The whole text of the network file `nom`, which the sweep has read and
// checked before. Throws base::error_programa when it can no longer be read.
std::string text_del_fitxer(const std::string& nom) {
  llegir_fitxer::lectura l = llegir_fitxer::sistema_disc(".").llegeix(nom);
  if (l.resultat != llegir_fitxer::lectura::estat::llegit)
    throw base::error_programa(base::frases::no_es_pot_llegir(nom, l.motiu));
  return std::move(l.contingut);
}

}  // namespace

executor_mpi::executor_mpi(int mida)
    : places_(static_cast<std::size_t>(std::max(1, mida))),
      xarxes_enviades_(static_cast<std::size_t>(std::max(1, mida))) {
  for (int r = mida - 1; r >= 1; --r) lliures_.push_back(r);
}

executor_mpi::~executor_mpi() {
  // Only on a way out by an exception: the outcomes under way taken and
  // dropped, so that no rank is left sending one (invariant 1).
  while (!abandonat_ && !ocupats_.empty()) {
    MPI_Status estat;
    espera_fins(
        [&] { return hi_ha_missatge(MPI_ANY_SOURCE, kEtiquetaResultat, estat); },
        kPausaMaxima);
    rep(estat);
    ocupats_.erase(estat.MPI_SOURCE);
  }
}

void executor_mpi::comenca(const peticio_execucio& p) {
  // Each run goes whole to one place: another rank while one is free, so
  // that this rank stays quick to answer, else this rank's own thread. A
  // run spread over several ranks would be chosen here.
  if (lliures_.empty()) {
    local_lliure_ = false;
    local_.comenca(p);
    return;
  }
  const int rang = lliures_.back();
  auto& enviades = xarxes_enviades_[static_cast<std::size_t>(rang)];
  const bool amb_xarxa = enviades.insert(p.xarxa).second;
  // A network file's text is not kept in this process (each run here reads
  // the file again): the rank gets it read now, once, with its first run.
  std::string text;
  peticio_execucio amb_text = p;
  if (amb_xarxa && p.fitxer != nullptr && !p.fitxer->empty()) {
    text = text_del_fitxer(*p.fitxer);
    amb_text.contingut = &text;
  }
  envia(codifica_peticio(amb_text, amb_xarxa), rang, kEtiquetaPeticio);
  lliures_.pop_back();
  ocupats_.emplace(rang, p.index);
  if (!p.consola.empty()) consoles_.emplace(p.index, p.consola);
}

bool executor_mpi::rep_resultat(
    std::pair<std::size_t, resultat_execucio>& r) {
  MPI_Status estat;
  if (!hi_ha_missatge(MPI_ANY_SOURCE, kEtiquetaResultat, estat)) return false;
  resultat_enviat e = descodifica_resultat(rep(estat));
  const auto ocupat = ocupats_.find(estat.MPI_SOURCE);
  if (ocupat == ocupats_.end() || ocupat->second != e.index)
    throw error_missatge("el rang " + std::to_string(estat.MPI_SOURCE) +
                         " ha enviat el resultat de l'execucio " +
                         std::to_string(e.index) + ", que no tenia");
  ocupats_.erase(ocupat);
  lliures_.push_back(estat.MPI_SOURCE);
  // The console text comes back whole and is written here, where the
  // sweep's other files are.
  e.r.consola_escrita = false;
  if (const auto c = consoles_.find(e.index); c != consoles_.end()) {
    if (e.consola) {
      std::ofstream f(std::filesystem::path(c->second),
                      std::ios::binary | std::ios::trunc);
      f << *e.consola;
      f.close();
      e.r.consola_escrita = !f.fail();
    }
    consoles_.erase(c);
  }
  r = {e.index, std::move(e.r)};
  return true;
}

std::optional<std::pair<std::size_t, resultat_execucio>> executor_mpi::espera(
    const std::function<bool()>& atura) {
  std::pair<std::size_t, resultat_execucio> r;
  bool rebut = false;
  espera_fins(
      [&] {
        if (!local_lliure_ && local_.prova(r)) {
          local_lliure_ = true;
          return rebut = true;
        }
        if (rep_resultat(r)) return rebut = true;
        return abandonat_ = atura();
      },
      kPausaMaxima);
  if (!rebut) return std::nullopt;
  return r;
}

int serveix_execucions() {
  std::map<std::size_t, std::string> xarxes;
  for (;;) {
    MPI_Status estat;
    espera_fins([&] { return hi_ha_missatge(0, MPI_ANY_TAG, estat); },
                kPausaMaxima);
    const std::string bytes = rep(estat);
    if (estat.MPI_TAG == kEtiquetaFi) return 0;
    if (estat.MPI_TAG != kEtiquetaPeticio)
      throw error_missatge("missatge amb l'etiqueta " +
                           std::to_string(estat.MPI_TAG) + " desconeguda");
    peticio_rebuda p = descodifica_peticio(bytes);
    if (p.contingut) xarxes[p.p.xarxa] = std::move(*p.contingut);
    const auto x = xarxes.find(p.p.xarxa);
    if (x == xarxes.end())
      throw error_missatge("execucio sobre la xarxa " +
                           std::to_string(p.p.xarxa) + ", que no s'ha rebut");
    experimenta::opcions_execucio op;
    op.fils = p.p.fils;
    op.limit_salts = p.p.limit_salts;
    op.per_missatge = p.p.per_missatge;
    std::ostringstream consola;
    if (p.amb_consola) op.consola = &consola;
    resultat_enviat r;
    r.index = p.p.index;
    r.r.e = experimenta::executa_una(x->second, p.p.protocol, p.p.missatges,
                                     p.p.llavor, op);
    if (p.amb_consola) {
      r.consola = std::move(consola).str();
      r.r.consola_escrita = true;
    }
    envia(codifica_resultat(r), 0, kEtiquetaResultat);
  }
}

void acaba_servidors(int mida) {
  for (int r = 1; r < mida; ++r) envia({}, r, kEtiquetaFi);
}

void acaba_per_senyal(int estat) {
  MPI_Abort(MPI_COMM_WORLD, estat);
  std::abort();  // MPI_Abort does not return
}

}  // namespace trameliquorvand_mpi
