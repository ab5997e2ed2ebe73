#include "tools/experimenta/proces.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "llegir_fitxer/neteja.h"
#include "tools/comu/sortides.h"

namespace experimenta {
namespace {

// The signal that asked the sweep to stop; set by the handler alone, read
// by the sweep's thread between runs.
volatile std::sig_atomic_t senyal_rebut = 0;

// While the sweep runs, a signal stops it between two runs, its rows whole;
// once the plots' program runs, it ends the tool as it ends every other
// (llegir_fitxer/neteja.h): gnuplot killed, its temporaries removed.
extern "C" void en_rebre_senyal(int senyal) {
  if (llegir_fitxer::hi_ha_processos()) llegir_fitxer::acaba_per_senyal(senyal);
  senyal_rebut = senyal;
}

}  // namespace

context context_del_proces() {
  comu::inicia_eina();
  const char* path = std::getenv("PATH");
  context c;
  c.path = path != nullptr ? path : "";
  c.barra_progres = ::isatty(STDERR_FILENO) == 1;
  // SIGINT and SIGTERM stop the sweep between two runs, its rows whole (a
  // signal the parent left ignored stays ignored); SIGHUP keeps the
  // clean-up inicia_eina installed.
  for (int s : {SIGINT, SIGTERM}) {
    struct sigaction abans {};
    if (sigaction(s, nullptr, &abans) == 0 && abans.sa_handler == SIG_IGN)
      continue;
    struct sigaction accio {};
    accio.sa_handler = en_rebre_senyal;
    sigemptyset(&accio.sa_mask);
    sigaction(s, &accio, nullptr);
  }
  c.interrupcio = [] { return static_cast<int>(senyal_rebut); };
  return c;
}

}  // namespace experimenta
