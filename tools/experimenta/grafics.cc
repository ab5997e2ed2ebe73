/*
 * Writes each plot's data and script to disk, then has gnuplot draw them one plot after another.
 * All the files are written before gnuplot is looked for, so when it is missing the folder already
 * holds what drawing by hand needs. Each drawing goes to temporary names, handed to the script as
 * gnuplot variables, and takes its final name once gnuplot has ended well. The first failure ends
 * the work; plots already drawn stay.
 */
#include "tools/experimenta/grafics.h"

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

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
           << ": per fer els SVG i els PDF, instal.leu gnuplot (apt-get install "
              "gnuplot-nox) i executeu-hi: gnuplot"
           << guions << '\n';
    return 3;
  }
  for (const grafic& g : grafics) {
    // gnuplot draws into hidden files beside the SVG and the PDF, which
    // replace the old ones only once both are drawn whole; a signal to this
    // process kills gnuplot and removes the files.
    struct dibuix {
      std::string variable, extensio, temporal;
      llegir_fitxer::registre_neteja registre;
    };
    std::vector<dibuix> dibuixos;
    std::vector<std::string> arguments;
    for (const auto& [variable, extensio] :
         {std::pair{"sortida", ".svg"}, std::pair{"sortida_pdf", ".pdf"}}) {
      // The process id keeps two processes that draw into the same folder from sharing a temporary
      // file.
      dibuix d{variable, extensio,
               "." + g.nom + extensio + "." + std::to_string(::getpid()) +
                   ".tmp",
               {}};
      // Registered before gnuplot starts, so the file never exists without its cleanup entry.
      d.registre = llegir_fitxer::registre_neteja(
          llegir_fitxer::registre_neteja::tipus::fitxer,
          (carpeta / d.temporal).string());
      // The name has no folder because gnuplot runs inside carpeta. The -e settings must come
      // before the script's name: gnuplot takes its arguments in order, and the script sets its
      // own default for a variable not yet defined.
      arguments.insert(arguments.end(),
                       {"-e", d.variable + "='" + d.temporal + "'"});
      dibuixos.push_back(std::move(d));
    }
    arguments.push_back(g.nom + ".gp");
    const auto r = comu::executa(*gnuplot, arguments, carpeta);
    std::string error = !r.error.empty()  ? r.error
                        : r.estat != 0    ? comu::com_ha_acabat(r)
                                          : std::string();
    std::error_code ec;
    for (const dibuix& d : dibuixos)
      if (error.empty()) {
        std::filesystem::rename(carpeta / d.temporal,
                                carpeta / (g.nom + d.extensio), ec);
        if (ec) error = ec.message();
      }
    if (!error.empty()) {
      // Removing a name that was already renamed away does nothing, and ec is not looked at here,
      // so the error told is the first one.
      for (const dibuix& d : dibuixos)
        std::filesystem::remove(carpeta / d.temporal, ec);
      errors << kNomPrograma << ": --grafics: gnuplot no ha pogut dibuixar "
             << base::cita((carpeta / (g.nom + ".svg")).string()) << ": "
             << base::visible(error) << '\n';
      return 3;
    }
  }
  return 0;
}

}  // namespace experimenta
