// experimenta: seeded sweeps of trameliquorvand runs with statistics, CSV
// tables and plots. Exit status: see experimenta_lib.h.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/experimenta_lib.h"

namespace {

// The signal that asked the sweep to stop; set by the handler alone, read
// by the sweep's thread between runs.
volatile std::sig_atomic_t senyal_rebut = 0;

extern "C" void en_rebre_senyal(int senyal) { senyal_rebut = senyal; }

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0),
                                           argv + argc);
  const char* path = std::getenv("PATH");
  experimenta::context c;
  c.path = path != nullptr ? path : "";
  c.barra_progres = ::isatty(STDERR_FILENO) == 1;
  // SIGINT and SIGTERM stop the sweep between two runs, its rows whole.
  struct sigaction accio {};
  accio.sa_handler = en_rebre_senyal;
  sigemptyset(&accio.sa_mask);
  for (int s : {SIGINT, SIGTERM}) sigaction(s, &accio, nullptr);
  c.interrupcio = [] { return static_cast<int>(senyal_rebut); };
  return experimenta::executa_linia_ordres(arguments, c, std::cout, std::cerr);
}
