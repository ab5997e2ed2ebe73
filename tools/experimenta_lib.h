// experimenta: sweeps of whole simulations run in-process, over networks
// (files, or made by genera_xarxa's generators), protocols, message counts
// and seeds, under a hop limit or none; per-run, per-node and per-message
// tables (CSV) written as the runs end, a summary per configuration with
// 95 % confidence intervals, and plots drawn by gnuplot; sweeps stopped and
// continued, or split into shards and joined. Its parts, each with its own
// header, are in tools/experimenta/: arguments, the networks (xarxes), the
// one run (execucio), the sweep (escombrat, barra_progres), its files read
// back and written row by row (represa), statistics (estadistica, resum),
// CSV, and the plots (agregats: their points; guions_gnuplot: their
// scripts; grafics: gnuplot run).
//
// Thread safety: executa_linia_ordres runs one sweep; it starts the runs'
// threads and gnuplot's processes and waits for all of them before it
// returns.
#ifndef TOOLS_EXPERIMENTA_LIB_H_
#define TOOLS_EXPERIMENTA_LIB_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/experimenta/arguments.h"
#include "tools/experimenta/escombrat.h"

namespace experimenta {

// The whole tool. Returns the exit status: 0 done; 1 a network refused, a run
// that failed or a file not written (the sweep goes on without them); 2 bad
// arguments; 3 the plots' data and scripts written but gnuplot missing or
// failing; 128 + the signal when c.interrupcio stopped the sweep.
int executa_linia_ordres(const std::vector<std::string>& arguments,
                         const context& c, std::ostream& sortida,
                         std::ostream& errors);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_LIB_H_
