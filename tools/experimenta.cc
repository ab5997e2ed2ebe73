// experimenta: seeded sweeps of trameliquorvand runs with statistics, CSV
// tables and plots. Exit status: see experimenta_lib.h.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "llegir_fitxer/neteja.h"
#include "tools/comu/sortides.h"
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
  comu::inicia_eina();
  const char* path = std::getenv("PATH");
  experimenta::context c;
  c.path = path != nullptr ? path : "";
  c.barra_progres = ::isatty(STDERR_FILENO) == 1;
  // During the runs, SIGINT and SIGTERM stop the sweep between two of them,
  // its rows whole; before and after, the clean-up of inicia_eina.
  c.inici_execucions = [] {
    struct sigaction accio {};
    accio.sa_handler = en_rebre_senyal;
    sigemptyset(&accio.sa_mask);
    for (int s : {SIGINT, SIGTERM}) {
      // A signal the parent left ignored stays ignored.
      struct sigaction abans {};
      if (sigaction(s, nullptr, &abans) == 0 && abans.sa_handler == SIG_IGN)
        continue;
      sigaction(s, &accio, nullptr);
    }
  };
  c.fi_execucions = [] { llegir_fitxer::instal_la_neteja(); };
  c.interrupcio = [] { return static_cast<int>(senyal_rebut); };
  return comu::protegeix(experimenta::kNomPrograma, std::cerr, [&] {
    return experimenta::executa_linia_ordres(arguments, c, std::cout,
                                             std::cerr);
  });
}
