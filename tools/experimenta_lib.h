// experimenta: sweeps of whole simulations run in-process, over networks,
// protocols, message counts and seeds; per-run and per-node tables (CSV),
// a summary per configuration with 95 % confidence intervals, and plots
// drawn by gnuplot. Its parts, each with its own header, are in
// tools/experimenta/: arguments, the one run (execucio), the sweep
// (escombrat, barra_progres), statistics (estadistica, resum), CSV, and
// the plots (agregats: their points; guions_gnuplot: their scripts;
// grafics: gnuplot run).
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
// failing.
int executa_linia_ordres(const std::vector<std::string>& arguments,
                         const context& c, std::ostream& sortida,
                         std::ostream& errors);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_LIB_H_
