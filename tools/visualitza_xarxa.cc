// visualitza_xarxa: writes a network and the traffic of one run of
// trameliquorvand (its resultats.txt) as a Graphviz graph, and renders it to
// SVG or PNG when asked and Graphviz is installed.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/comu/sortides.h"
#include "tools/visualitza_xarxa_lib.h"

int main(int argc, char** argv) {
  comu::inicia_eina();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const char* path = std::getenv("PATH");
  return comu::protegeix("visualitza_xarxa", std::cerr, [&] {
    return visualitza_xarxa::executa_linia_ordres(
        args, path != nullptr ? path : "", std::cout, std::cerr);
  });
}
