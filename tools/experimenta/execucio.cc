#include "tools/experimenta/execucio.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "base/error.h"
#include "llegir_fitxer/fitxers.h"
#include "tools/experimenta/xarxes.h"
#include "trameliquorvand/dialeg.h"
#include "trameliquorvand/informe.h"
#include "trameliquorvand/simula.h"

namespace experimenta {

using trameliquorvand::resum_execucio;

registre_missatges::registre_missatges(std::int32_t missatges)
    : salts_(static_cast<std::size_t>(missatges), 0),
      lliurat_(static_cast<std::size_t>(missatges), 0) {}

void registre_missatges::salt(const trameliquorvand::salt_registrat& s) {
  // A message's end says all it made: the hand-offs before it need no lock,
  // and a run spread over processes reports only the ends made elsewhere.
  if (!s.lliurat && !s.perdut) return;
  const auto i = static_cast<std::size_t>(s.missatge - 1);
  base::bloqueig l(mutex_);
  if (i >= salts_.size()) return;
  salts_[i] = s.salts;
  lliurat_[i] = s.lliurat ? 1 : 0;
}

std::vector<desti_missatge> registre_missatges::missatges(
    const std::vector<resum_execucio::ruta>& rutes) const {
  base::bloqueig l(mutex_);
  std::vector<desti_missatge> r;
  r.reserve(salts_.size());
  for (std::size_t i = 0; i < salts_.size() && i < rutes.size(); ++i)
    r.push_back({rutes[i].origen, rutes[i].desti, lliurat_[i] != 0,
                 salts_[i]});
  return r;
}

namespace {

// A text held elsewhere, read in blocks where it is.
class entrada_vista final : public llegir_fitxer::fitxer_entrada {
 public:
  explicit entrada_vista(std::string_view text) : text_(text) {}
  std::size_t llegeix(char* desti, std::size_t n) override {
    const std::size_t k = std::min(n, text_.size());
    std::memcpy(desti, text_.data(), k);
    text_.remove_prefix(k);
    return k;
  }

 private:
  std::string_view text_;
};

// The files of one run: its network read from where the sweep has it,
// any other file held in memory.
class fitxers_execucio final : public llegir_fitxer::sistema_fitxers {
 public:
  explicit fitxers_execucio(const font_xarxa& f) : font_(f) {}

  llegir_fitxer::obertura obre(const std::string& nom) override {
    if (nom != kNomXarxaInterna) return altres_.obre(nom);
    if (!font_.fitxer.empty())
      return llegir_fitxer::sistema_disc(".").obre(font_.fitxer);
    llegir_fitxer::obertura o;
    o.fitxer = std::make_unique<entrada_vista>(font_.text);
    return o;
  }

  std::optional<std::string> escriu(const std::string& nom,
                                    const std::string& contingut) override {
    return altres_.escriu(nom, contingut);
  }

 private:
  const font_xarxa& font_;
  llegir_fitxer::sistema_memoria altres_;
};

}  // namespace

execucio executa_una(const font_xarxa& font, std::int32_t protocol,
                     std::int32_t missatges, std::uint64_t llavor,
                     const opcions_execucio& o) {
  fitxers_execucio fitxers(font);
  trameliquorvand::parametres_simulacio p{.fitxers = fitxers,
                                          .xarxa = kNomXarxaInterna,
                                          .protocol = protocol,
                                          .num_missatges = missatges,
                                          .llavor = llavor,
                                          .limit_salts = o.limit_salts};
  p.executor = trameliquorvand::tipus_executor::piscina;
  p.treballadors = o.fils;
  p.repartit = o.repartit;
  if (o.consola != nullptr) {
    // What the console program shows before a run, its answers typed on
    // the keyboard (so not in its output).
    *o.consola << trameliquorvand::text_preguntes();
    p.consola = o.consola;
  }
  std::unique_ptr<registre_missatges> registre;
  if (o.per_missatge) {
    registre = std::make_unique<registre_missatges>(missatges);
    p.salts = registre.get();
    p.guarda_rutes = true;
  }
  execucio r;
  const auto inici = std::chrono::steady_clock::now();
  r.resum = trameliquorvand::simula(p);
  r.segons =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inici)
          .count();
  // The error line as the console program prints it: one line of plain
  // text.
  r.resum.motiu = base::visible(r.resum.motiu);
  const bool ok = r.resum.resultat == resum_execucio::estat::ok;
  if (registre && ok) r.missatges = registre->missatges(r.resum.rutes);
  r.resum.rutes.clear();
  if (o.consola != nullptr && ok && r.resum.node_darrer != 0) {
    // The report and its file as the console program writes them after
    // its last delivery; its key waits take no time here.
    trameliquorvand::escriu_informe(r.resum, protocol, *o.consola, [] {});
    r.resultats = trameliquorvand::text_resultats(r.resum.nodes);
  }
  return r;
}

}  // namespace experimenta
