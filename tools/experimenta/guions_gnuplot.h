// The sweep's plots as text: for each, the data file (.dat, one block per
// series, headed by a comment naming it) and the gnuplot script (.gp) that
// draws it into an SVG and a PDF of the same stem. Rendering only: the
// points come from agregats.h, and grafics.h writes and runs these.
//
// Every plot is made to be printed: each series has a colour and a point
// shape of its own (32 distinct pairs, the first 16 all different in both),
// its key names its runs (those refused and those that lost messages
// included; a series with nothing to draw is still in the key), values a
// log axis cannot hold are counted in the key, lines never join points
// that are not neighbours, the axes end at the data, numbers are written
// plainly.
//
// Thread safety: pure functions.
#ifndef TOOLS_EXPERIMENTA_GUIONS_GNUPLOT_H_
#define TOOLS_EXPERIMENTA_GUIONS_GNUPLOT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/experimenta/agregats.h"
#include "tools/experimenta/arguments.h"
#include "tools/experimenta/xarxes.h"

namespace experimenta {

struct grafic {
  std::string nom;  // the stem of its .dat, .gp, .svg and .pdf
  std::string dades;
  std::string guio;
};

// A gnuplot single-quoted string: quotes doubled, control characters and
// bytes that are not well-formed UTF-8 as '?', so the SVG stays valid XML.
// Each script draws into NOM.svg, or into the file its variable `sortida`
// names when gnuplot is given one (gnuplot -e "sortida='f'" NOM.gp).
std::string text_gnuplot(std::string_view s);

// In every plot but the size plots, the series are the networks in order
// and, within each, the protocols of `o`; `carregues` holds one entry per
// network and protocol (x * protocols + p) and `agregats` (and the
// messages' figures) one per configuration ((x * protocols + p) * message
// counts + m). A plot without any point says so in its frame.

// Mean load by rank, log-log, at `missatges` messages per run.
grafic grafic_carrega_rang(const ordre& o,
                           const std::vector<xarxa_carregada>& xarxes,
                           const std::vector<carrega_protocol>& carregues,
                           const std::vector<agregat>& agregats,
                           std::int32_t missatges);

// Mean distance by message count with its 95 % interval.
grafic grafic_distancia(const ordre& o,
                        const std::vector<xarxa_carregada>& xarxes,
                        const std::vector<agregat>& agregats);

// The complementary distribution of the load, log-log, at `missatges`.
grafic grafic_distribucio(const ordre& o,
                          const std::vector<xarxa_carregada>& xarxes,
                          const std::vector<carrega_protocol>& carregues,
                          const std::vector<agregat>& agregats,
                          std::int32_t missatges);

// A generated network's family with its parameter ("barabasi-3"), read
// from its name FAMILIA-NODES[-PARAMETRE]; empty for a network file.
std::optional<std::string> familia_de(const xarxa_carregada& x);

// With a size axis (a family of generated networks at two sizes or more):
// the delivery ratio and the mean hops per delivered message against the
// network's size, one series per family, protocol and message count, with
// their 95 % intervals. None without a size axis.
std::vector<grafic> grafics_mida(const ordre& o,
                                 const std::vector<xarxa_carregada>& xarxes,
                                 const std::vector<agregat>& agregats);

// The distribution of the delivered messages' stretch (hops / shortest
// path), at the sweep's largest message count: for each network and
// protocol, the fraction of messages of stretch x or less.
grafic grafic_estirament(const ordre& o,
                         const std::vector<xarxa_carregada>& xarxes,
                         const std::vector<agregat_missatges>& missatges);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_GUIONS_GNUPLOT_H_
