// anima_xarxa: runs one seeded simulation of trameliquorvand and writes a
// self-contained HTML page that replays it hop by hop.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "tools/anima_xarxa_lib.h"
#include "base/error.h"
#include "tools/comu/sortides.h"

int main(int argc, char** argv) {
  comu::inicia_eina();
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0),
                                        argv + argc);
    const char* path = std::getenv("PATH");
    return anima_xarxa::executa_linia_ordres(
        args, path != nullptr ? path : "", std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "anima_xarxa: no hi ha prou memoria per fer la pagina\n";
  } catch (const std::exception& e) {
    std::cerr << "anima_xarxa: error inesperat: " << base::visible(e.what())
              << '\n';
  }
  return 1;
}
