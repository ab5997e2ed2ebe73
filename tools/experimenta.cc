// experimenta: seeded sweeps of trameliquorvand runs with statistics, CSV
// tables and plots. Exit status: see experimenta_lib.h.
#include <iostream>
#include <string>
#include <vector>

#include "tools/comu/sortides.h"
#include "tools/experimenta/proces.h"
#include "tools/experimenta_lib.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0),
                                           argv + argc);
  const experimenta::context c = experimenta::context_del_proces();
  return comu::protegeix(experimenta::kNomPrograma, std::cerr, [&] {
    return experimenta::executa_linia_ordres(arguments, c, std::cout,
                                             std::cerr);
  });
}
