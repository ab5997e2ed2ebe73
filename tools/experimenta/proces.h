// What experimenta's programs (experimenta, experimenta_mpi) set up for the
// process before a sweep: the tools' start (comu::inicia_eina), the PATH
// gnuplot is looked for in, the progress bar when standard error is a
// terminal, and SIGINT and SIGTERM asking the sweep to stop between two runs.
//
// Thread safety: call once, from main, before any thread starts. The
// context's interrupcio reads a flag that only the signal handler sets.
#ifndef TOOLS_EXPERIMENTA_PROCES_H_
#define TOOLS_EXPERIMENTA_PROCES_H_

#include "tools/experimenta/escombrat.h"

namespace experimenta {

context context_del_proces();

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_PROCES_H_
