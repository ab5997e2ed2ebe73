// The sweep: every network of the command line read once, then every run of
// the product of networks, protocols, message counts and repetitions, on
// threads of its own when each run has one worker; each run's rows written
// as it ends (CSV, --sortida files) and its figures gathered; at the end the
// summary on standard output and the plots.
//
// Thread safety: one sweep per object, run from one thread; it starts the
// runs' threads and gnuplot's processes and waits for all of them.
#ifndef TOOLS_EXPERIMENTA_ESCOMBRAT_H_
#define TOOLS_EXPERIMENTA_ESCOMBRAT_H_

#include <iosfwd>
#include <string>

#include "tools/experimenta/arguments.h"

namespace experimenta {

struct context {
  std::string path;            // where gnuplot is looked for (a PATH value)
  bool barra_progres = false;  // draw the progress bar on `errors`
};

// Runs the sweep `o`. Returns the exit status: 0 done; 1 a network refused,
// a run that failed or a file not written (the sweep goes on without them),
// or, before any run, an output that cannot be made or that is the same file
// as an input or another output; 3 the plots' data and scripts written but
// gnuplot missing or failing. Every output is written whole: the CSVs
// stream into temporary files beside them that replace the old files only
// once the sweep has ended and the summary is written, so an interrupted or
// failed sweep leaves the old files as they were.
int escombra(const ordre& o, const context& c, std::ostream& sortida,
             std::ostream& errors);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_ESCOMBRAT_H_
