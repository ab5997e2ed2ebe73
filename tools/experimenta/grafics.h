// The plots on disk: each plot's data and script written into the --grafics
// folder, then gnuplot, found on PATH and run there without a shell, draws
// the SVGs and the PDFs.
//
// Thread safety: writes files and runs gnuplot, one plot after another.
#ifndef TOOLS_EXPERIMENTA_GRAFICS_H_
#define TOOLS_EXPERIMENTA_GRAFICS_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/experimenta/guions_gnuplot.h"

namespace experimenta {

// Writes `grafics` into the folder `carpeta` as NOM.dat and NOM.gp and has
// the gnuplot of `path` (a PATH value) draw each. Returns the exit status it
// adds: 0; 1 a file not written (nothing is drawn); 3 gnuplot missing (the
// line says how to draw them by hand) or failing. Each failure is one line
// on `errors`. REQUIRES: `carpeta` exists.
int fes_grafics(const std::string& carpeta, const std::vector<grafic>& grafics,
                const std::string& path, std::ostream& errors);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_GRAFICS_H_
