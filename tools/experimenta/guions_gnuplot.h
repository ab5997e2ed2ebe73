// The sweep's three plots as text: for each, the data file (.dat, one block
// per network and protocol, headed by a comment naming them) and the gnuplot
// script (.gp) that draws it into an SVG of the same stem. Rendering only:
// the points come from agregats.h, and grafics.h writes and runs these.
//
// Thread safety: pure functions.
#ifndef TOOLS_EXPERIMENTA_GUIONS_GNUPLOT_H_
#define TOOLS_EXPERIMENTA_GUIONS_GNUPLOT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/experimenta/agregats.h"
#include "tools/experimenta/arguments.h"
#include "tools/experimenta/xarxes.h"

namespace experimenta {

struct grafic {
  std::string nom;  // the stem of its .dat, .gp and .svg
  std::string dades;
  std::string guio;
};

// A gnuplot single-quoted string: quotes doubled, control characters and
// bytes that are not well-formed UTF-8 as '?', so the SVG stays valid XML.
// Each script draws into NOM.svg, or into the file its variable `sortida`
// names when gnuplot is given one (gnuplot -e "sortida='f'" NOM.gp).
std::string text_gnuplot(std::string_view s);

// In every plot, the series are the networks in order and, within each, the
// protocols of `o`; `carregues` holds one entry per network and protocol
// (x * protocols + p) and `agregats` one per configuration
// ((x * protocols + p) * message counts + m). A series without points is
// left out; a plot without any says so in its frame.

// Mean load by rank, log-log, at `missatges` messages per run.
grafic grafic_carrega_rang(const ordre& o,
                           const std::vector<xarxa_carregada>& xarxes,
                           const std::vector<carrega_protocol>& carregues,
                           std::int32_t missatges);

// Mean distance by message count with its 95 % interval.
grafic grafic_distancia(const ordre& o,
                        const std::vector<xarxa_carregada>& xarxes,
                        const std::vector<agregat>& agregats);

// The complementary distribution of the load, log-log, at `missatges`.
grafic grafic_distribucio(const ordre& o,
                          const std::vector<xarxa_carregada>& xarxes,
                          const std::vector<carrega_protocol>& carregues,
                          std::int32_t missatges);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_GUIONS_GNUPLOT_H_
