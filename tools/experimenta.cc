// experimenta: seeded sweeps of trameliquorvand runs with statistics, CSV
// tables and plots. Exit status: see experimenta_lib.h.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/comu/sortides.h"
#include "tools/experimenta_lib.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0),
                                           argv + argc);
  comu::inicia_eina();
  const char* path = std::getenv("PATH");
  experimenta::context c;
  c.path = path != nullptr ? path : "";
  c.barra_progres = ::isatty(STDERR_FILENO) == 1;
  return comu::protegeix(experimenta::kNomPrograma, std::cerr, [&] {
    return experimenta::executa_linia_ordres(arguments, c, std::cout,
                                             std::cerr);
  });
}
