// The sweep: every network of the command line read or made once, then
// every run of the product of networks, protocols, message counts and
// repetitions (or one shard of them), handed to an executor (executors.h:
// by default on threads of this process, side by side when each run has one
// worker); each run's rows written in the sweep's order as it ends
// (CSV, --sortida files) and its figures gathered; at the end the summary
// on standard output and the plots. With --continua the runs already in
// the CSV files are kept and the rest run; with --uneix the shards' rows
// are joined instead.
//
// Thread safety: one sweep per object, run from one thread; it starts the
// runs' threads and gnuplot's processes and waits for all of them.
#ifndef TOOLS_EXPERIMENTA_ESCOMBRAT_H_
#define TOOLS_EXPERIMENTA_ESCOMBRAT_H_

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "tools/experimenta/arguments.h"
#include "tools/experimenta/executors.h"

namespace experimenta {

struct context {
  std::string path;            // where gnuplot is looked for (a PATH value)
  bool barra_progres = false;  // draw the progress bar on `errors`
  // The signal that asks the sweep to stop (SIGINT, SIGTERM), 0 for none;
  // asked between runs. Empty: never.
  std::function<int()> interrupcio;
  // Who runs the sweep's runs, made once the sweep's order is known.
  // Empty: executor_per_defecte(o.fils), in this process.
  std::function<std::unique_ptr<executor_execucions>(const ordre& o)>
      executor;
};

// Runs the sweep `o`. Returns the exit status: 0 done; 1 a network refused,
// a run that failed or a file not written (the sweep goes on without them),
// an output that is the same file as an input or another output (before
// any run), or standard output that could not be written; 3 the plots'
// data and scripts written but gnuplot missing or failing; 128 + the
// signal when interrupted (the rows written so far are whole, no summary is
// printed, one line on `errors` says so). The CSVs are written row by row
// in the sweep's order, the one exception to the tools' whole writes, so
// that an interrupted sweep can be continued; every other output is
// replaced whole. Throws error_arguments, before any run, when an output
// cannot be opened (a link in a shared folder the system would not follow,
// anything but a regular file), a generated network is refused or a file
// to continue is not the sweep's.
int escombra(const ordre& o, const context& c, std::ostream& sortida,
             std::ostream& errors);

// --uneix: the shards' runs files of `o.uneix`, dealt back in turn (row 1
// of each shard, then row 2...) into `o.csv`, and the joined sweep's
// summary (and plots of the runs' figures with --grafics). Same statuses;
// throws error_arguments for a file that is not a runs file of this tool.
int uneix(const ordre& o, const context& c, std::ostream& sortida,
          std::ostream& errors);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_ESCOMBRAT_H_
