// The summary a sweep prints on standard output: one aligned line per
// configuration that ran (network, protocol, message count) with its runs,
// refusals, mean distance and mean hops with the half-widths of their 95 %
// intervals, the largest distance, the hops per second and the delivery
// ratio with its interval; and, when each message was recorded, one line
// per configuration of the messages' hop percentiles and stretch.
//
// Thread safety: pure functions.
#ifndef TOOLS_EXPERIMENTA_RESUM_H_
#define TOOLS_EXPERIMENTA_RESUM_H_

#include <string>
#include <vector>

#include "tools/experimenta/agregats.h"
#include "tools/experimenta/arguments.h"
#include "tools/experimenta/xarxes.h"

namespace experimenta {

// Rows of cells as a table: the first column to the left, the others to the
// right, two blanks between columns, each line ended by '\n'.
std::string taula_alineada(const std::vector<std::vector<std::string>>& files);

// The summary's text, heading and table. `agregats` holds one entry per
// configuration ((x * protocols + p) * message counts + m); one that never
// ran is left out. With `missatges` (same indexing), a second table of the
// messages' hops (median and tail percentiles) and stretch.
std::string text_resum(const ordre& o,
                       const std::vector<xarxa_carregada>& xarxes,
                       const std::vector<agregat>& agregats,
                       const std::vector<agregat_missatges>* missatges =
                           nullptr);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_RESUM_H_
