#include "tools/experimenta/grafics.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>

#include "base/error.h"
#include "llegir_fitxer/neteja.h"
#include "tools/comu/fitxers.h"
#include "tools/comu/processos.h"
#include "tools/experimenta/arguments.h"

namespace experimenta {

int fes_grafics(const std::string& nom_carpeta,
                const std::vector<grafic>& grafics, const std::string& path,
                std::ostream& errors) {
  const std::filesystem::path carpeta = nom_carpeta;
  for (const grafic& g : grafics) {
    std::optional<std::string> motiu =
        comu::escriu_fitxer(carpeta / (g.nom + ".dat"), g.dades);
    if (!motiu) motiu = comu::escriu_fitxer(carpeta / (g.nom + ".gp"), g.guio);
    if (motiu) {
      errors << kNomPrograma << ": --grafics: no s'ha pogut escriure "
             << base::cita((carpeta / g.nom).string()) << " (.dat, .gp): "
             << *motiu << '\n';
      return 1;
    }
  }
  std::string guions;
  for (const grafic& g : grafics) guions += " " + g.nom + ".gp";
  const auto gnuplot = comu::troba_programa("gnuplot", path);
  if (!gnuplot) {
    errors << kNomPrograma
           << ": --grafics: gnuplot no es troba al PATH; les dades i els "
              "guions son a "
           << base::cita(nom_carpeta)
           << ": per fer els SVG, instal.leu gnuplot (apt-get install "
              "gnuplot-nox) i executeu-hi: gnuplot"
           << guions << '\n';
    return 3;
  }
  for (const grafic& g : grafics) {
    // gnuplot draws into a hidden file beside the SVG, which replaces the
    // old one only once drawn whole; a signal to this process kills gnuplot
    // and removes the file.
    const std::string temporal =
        "." + g.nom + ".svg." + std::to_string(::getpid()) + ".tmp";
    const std::filesystem::path cami_temporal = carpeta / temporal;
    llegir_fitxer::registre_neteja registre(
        llegir_fitxer::registre_neteja::tipus::fitxer, cami_temporal.string());
    const auto r = comu::executa(
        *gnuplot, {"-e", "sortida='" + temporal + "'", g.nom + ".gp"}, carpeta);
    const std::filesystem::path svg = carpeta / (g.nom + ".svg");
    std::string error = !r.error.empty()  ? r.error
                        : r.estat != 0    ? comu::com_ha_acabat(r)
                                          : std::string();
    std::error_code ec;
    if (error.empty()) {
      std::filesystem::rename(cami_temporal, svg, ec);
      if (ec) error = ec.message();
    }
    if (!error.empty()) {
      std::filesystem::remove(cami_temporal, ec);
      errors << kNomPrograma << ": --grafics: gnuplot no ha pogut dibuixar "
             << base::cita(svg.string()) << ": " << base::visible(error)
             << '\n';
      return 3;
    }
  }
  return 0;
}

}  // namespace experimenta
