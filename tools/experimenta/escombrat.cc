#include "tools/experimenta/escombrat.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/error.h"
#include "llegir_fitxer/fitxers.h"
#include "tools/comu/sortides.h"
#include "tools/comu/fitxers.h"
#include "tools/experimenta/agregats.h"
#include "tools/experimenta/barra_progres.h"
#include "tools/experimenta/csv.h"
#include "tools/experimenta/execucio.h"
#include "tools/experimenta/grafics.h"
#include "tools/experimenta/guions_gnuplot.h"
#include "tools/experimenta/resum.h"
#include "tools/experimenta/xarxes.h"

namespace experimenta {
namespace {

using trameliquorvand::resum_execucio;

struct treball {
  std::size_t xarxa = 0;
  std::size_t i_protocol = 0;
  std::size_t i_missatges = 0;
  std::uint64_t llavor = 0;
};

class escombrat {
 public:
  escombrat(const ordre& o, const context& c, std::ostream& sortida,
            std::ostream& errors)
      : o_(o), c_(c), sortida_(sortida), errors_(errors) {}

  int executa();

 private:
  // Checks the outputs against the inputs and each other and starts them
  // (temporary files beside them) before the first run, so that a long
  // sweep does not fail at its end. False, after its line, when one cannot
  // be written.
  bool obre_sortides();
  void carrega_xarxes();
  void executa_treballs();
  void recull(const treball& t, execucio& e);
  void falla(const std::string& linia) {
    if (barra_) barra_->esborra();
    errors_ << kNomPrograma << ": " << linia << '\n';
    estat_ = 1;
  }

  const ordre& o_;
  const context& c_;
  std::ostream& sortida_;
  std::ostream& errors_;
  int estat_ = 0;
  llegir_fitxer::sistema_disc disc_{"."};
  // The CSVs being written; null when not asked for or failed.
  std::unique_ptr<llegir_fitxer::escriptura> csv_, csv_nodes_;
  void afegeix(std::unique_ptr<llegir_fitxer::escriptura>& f,
               const std::string& nom, const std::string& text);
  std::vector<xarxa_carregada> xarxes_;
  std::vector<agregat> agregats_;
  std::vector<carrega_protocol> carregues_;
  std::int32_t missatges_grafics_ = 0;
  std::optional<barra_progres> barra_;
  bool sortida_fallida_ = false;
};

bool escombrat::obre_sortides() {
  std::vector<comu::fitxer_nomenat> entrades, sortides;
  for (const std::string& x : o_.xarxes) entrades.push_back({"XARXA.net", x});
  if (!o_.csv.empty()) sortides.push_back({"--csv", o_.csv});
  if (!o_.csv_nodes.empty()) sortides.push_back({"--csv-nodes", o_.csv_nodes});
  if (auto error = comu::comprova_diferents(entrades, sortides)) {
    falla(*error);
    return false;
  }
  for (const auto& [carpeta, opcio] : {std::pair{o_.grafics, "--grafics"},
                                       std::pair{o_.sortida, "--sortida"}}) {
    if (carpeta.empty()) continue;
    std::error_code ec;
    std::filesystem::create_directories(carpeta, ec);
    if (ec || !std::filesystem::is_directory(carpeta)) {
      falla(std::string(opcio) + ": no es pot crear la carpeta " +
            base::cita(carpeta) + (ec ? ": " + ec.message() : ""));
      return false;
    }
  }
  auto obre = [this](std::unique_ptr<llegir_fitxer::escriptura>& f,
                     const std::string& nom, const std::string& opcio,
                     const char* capcalera) {
    if (nom.empty()) return true;
    llegir_fitxer::creacio c = disc_.crea(nom);
    if (!c.fitxer) {
      falla(opcio + ": no es pot crear el fitxer " + base::cita(nom) + ": " +
            c.motiu);
      return false;
    }
    f = std::move(c.fitxer);
    afegeix(f, nom, std::string(capcalera) + "\r\n");
    return f != nullptr;
  };
  return obre(csv_, o_.csv, "--csv", kCapcaleraCsv) &&
         obre(csv_nodes_, o_.csv_nodes, "--csv-nodes", kCapcaleraCsvNodes);
}

void escombrat::afegeix(std::unique_ptr<llegir_fitxer::escriptura>& f,
                        const std::string& nom, const std::string& text) {
  if (!f) return;
  if (auto motiu = f->escriu(text)) {
    falla("no s'ha pogut escriure el fitxer " + base::cita(nom) + ": " +
          *motiu + "; no s'hi escriu res mes i es deixa el que hi havia");
    f.reset();
  }
}

void escombrat::carrega_xarxes() {
  for (const std::string& ruta : o_.xarxes) {
    try {
      xarxes_.push_back(carrega_xarxa(ruta));
    } catch (const base::error_programa& e) {
      falla(e.what());
      xarxa_carregada x;
      x.ruta = ruta;
      x.fallida = true;
      xarxes_.push_back(std::move(x));
    }
  }
  posa_noms(xarxes_);
}

void escombrat::recull(const treball& t, execucio& e) {
  xarxa_carregada& x = xarxes_[t.xarxa];
  if (x.fallida) return;
  const resum_execucio& r = e.resum;
  if (r.resultat == resum_execucio::estat::error) {
    falla(base::visible(x.ruta) + ": " + amb_ruta(r.motiu, x.ruta) +
          "; no es fan mes execucions amb aquesta xarxa");
    x.fallida = true;
    return;
  }
  const std::int32_t protocol = o_.protocols[t.i_protocol];
  const std::int32_t missatges = o_.missatges[t.i_missatges];
  const bool ok = r.resultat == resum_execucio::estat::ok;
  const std::string llavor = std::to_string(t.llavor);

  afegeix(csv_, o_.csv,
          fila_execucio(x, protocol, missatges, t.llavor, o_.fils, e));
  if (ok)
    afegeix(csv_nodes_, o_.csv_nodes,
            files_nodes(x, protocol, missatges, t.llavor, r));
  if (!o_.sortida.empty() && !sortida_fallida_) {
    const std::string base_nom = x.nom + "_p" + std::to_string(protocol) +
                                 "_m" + std::to_string(missatges) + "_s" +
                                 llavor;
    const std::filesystem::path carpeta = o_.sortida;
    std::optional<std::string> motiu =
        comu::escriu_fitxer(carpeta / (base_nom + "_consola.txt"), e.consola);
    if (!motiu && e.resultats)
      motiu = comu::escriu_fitxer(carpeta / (base_nom + "_resultats.txt"),
                                  *e.resultats);
    if (motiu) {
      falla("--sortida: no s'ha pogut escriure a " + base::cita(o_.sortida) +
            ": " + *motiu + "; no s'hi escriu res mes");
      sortida_fallida_ = true;
    }
  }

  const std::size_t np = o_.protocols.size(), nm = o_.missatges.size();
  afegeix_execucio(
      agregats_[(t.xarxa * np + t.i_protocol) * nm + t.i_missatges], r,
      e.segons);
  if (ok && missatges == missatges_grafics_)
    afegeix_carregues(carregues_[t.xarxa * np + t.i_protocol], r.nodes);
}

void escombrat::executa_treballs() {
  std::vector<treball> treballs;
  for (std::size_t x = 0; x < xarxes_.size(); ++x) {
    if (xarxes_[x].fallida) continue;
    for (std::size_t ip = 0; ip < o_.protocols.size(); ++ip)
      for (std::size_t im = 0; im < o_.missatges.size(); ++im)
        for (std::int64_t k = 0; k < o_.repeticions; ++k)
          treballs.push_back(
              {x, ip, im, o_.llavor + static_cast<std::uint64_t>(k)});
  }
  barra_.emplace(errors_, c_.barra_progres,
                 static_cast<std::int64_t>(treballs.size()));
  barra_->mostra(0);
  // Runs of one worker each may run side by side, one per processor;
  // otherwise one at a time, since each already uses every processor it is
  // given.
  const std::size_t amplada =
      o_.fils == 1 ? std::max(1u, std::thread::hardware_concurrency()) : 1;
  const bool guarda_text = !o_.sortida.empty();
  std::size_t fets = 0;
  for (std::size_t inici = 0; inici < treballs.size();) {
    std::vector<std::size_t> lot;
    while (inici < treballs.size() && lot.size() < amplada) {
      if (!xarxes_[treballs[inici].xarxa].fallida) lot.push_back(inici);
      ++inici;
    }
    std::vector<execucio> resultats(lot.size());
    auto fes = [&](std::size_t i) {
      const treball& t = treballs[lot[i]];
      resultats[i] = executa_una(
          xarxes_[t.xarxa].contingut, o_.protocols[t.i_protocol],
          o_.missatges[t.i_missatges], t.llavor, o_.fils, guarda_text);
    };
    if (lot.size() == 1) {
      fes(0);
    } else {
      // A thread the system refuses ends the sweep, after the ones already
      // started are joined.
      std::vector<std::thread> fils;
      try {
        for (std::size_t i = 0; i < lot.size(); ++i) fils.emplace_back(fes, i);
      } catch (...) {
        for (std::thread& f : fils) f.join();
        throw;
      }
      for (std::thread& f : fils) f.join();
    }
    for (std::size_t i = 0; i < lot.size(); ++i)
      recull(treballs[lot[i]], resultats[i]);
    fets = inici;
    barra_->mostra(static_cast<std::int64_t>(fets));
  }
  barra_->esborra();
}

int escombrat::executa() {
  if (!obre_sortides()) return 1;
  carrega_xarxes();
  agregats_.resize(xarxes_.size() * o_.protocols.size() * o_.missatges.size());
  carregues_.resize(xarxes_.size() * o_.protocols.size());
  missatges_grafics_ =
      *std::max_element(o_.missatges.begin(), o_.missatges.end());
  executa_treballs();
  sortida_ << text_resum(o_, xarxes_, agregats_);
  sortida_.flush();
  if (!sortida_)
    falla("no s'ha pogut escriure el resum a la sortida estandard");
  for (auto [f, nom] :
       {std::pair{&csv_, &o_.csv}, std::pair{&csv_nodes_, &o_.csv_nodes}}) {
    if (!*f) continue;
    if (auto motiu = (*f)->confirma())
      falla("no s'ha pogut escriure el fitxer " + base::cita(*nom) + ": " +
            *motiu);
    f->reset();
  }
  if (!o_.grafics.empty()) {
    const int g = fes_grafics(
        o_.grafics,
        {grafic_carrega_rang(o_, xarxes_, carregues_, missatges_grafics_),
         grafic_distancia(o_, xarxes_, agregats_),
         grafic_distribucio(o_, xarxes_, carregues_, missatges_grafics_)},
        c_.path, errors_);
    if (g == 1) estat_ = 1;
    if (g == 3 && estat_ == 0) estat_ = 3;
  }
  return estat_;
}

}  // namespace

int escombra(const ordre& o, const context& c, std::ostream& sortida,
             std::ostream& errors) {
  escombrat e(o, c, sortida, errors);
  return e.executa();
}

}  // namespace experimenta
