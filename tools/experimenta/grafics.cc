#include "tools/experimenta/grafics.h"

#include <filesystem>
#include <ostream>

#include "base/error.h"
#include "tools/comu/fitxers.h"
#include "tools/comu/processos.h"
#include "tools/experimenta/arguments.h"

namespace experimenta {

int fes_grafics(const std::string& nom_carpeta,
                const std::vector<grafic>& grafics, const std::string& path,
                std::ostream& errors) {
  const std::filesystem::path carpeta = nom_carpeta;
  for (const grafic& g : grafics)
    if (!comu::escriu_fitxer(carpeta / (g.nom + ".dat"), g.dades) ||
        !comu::escriu_fitxer(carpeta / (g.nom + ".gp"), g.guio)) {
      errors << kNomPrograma << ": --grafics: no s'ha pogut escriure "
             << base::cita((carpeta / g.nom).string()) << " (.dat, .gp)\n";
      return 1;
    }
  std::string guions;
  for (const grafic& g : grafics) guions += " " + g.nom + ".gp";
  const auto gnuplot = comu::troba_programa("gnuplot", path);
  if (!gnuplot) {
    errors << kNomPrograma
           << ": --grafics: gnuplot no es troba al PATH; les dades i els "
              "guions son a "
           << base::cita(nom_carpeta)
           << ": per fer els SVG i els PDF, instal.leu gnuplot (apt-get install "
              "gnuplot-nox) i executeu-hi: gnuplot"
           << guions << '\n';
    return 3;
  }
  for (const grafic& g : grafics) {
    const auto r = comu::executa(*gnuplot, {g.nom + ".gp"}, carpeta);
    if (!r.error.empty() || r.estat != 0) {
      errors << kNomPrograma << ": --grafics: gnuplot no ha pogut dibuixar "
             << base::cita((carpeta / (g.nom + ".svg")).string()) << ": "
             << (r.error.empty()
                     ? "ha acabat amb l'estat " + std::to_string(r.estat)
                     : r.error)
             << '\n';
      return 3;
    }
  }
  return 0;
}

}  // namespace experimenta
