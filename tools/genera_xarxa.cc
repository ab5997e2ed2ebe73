// genera_xarxa: writes a network file of a chosen family for trameliquorvand.
// Exit status: 0 done, 1 the file could not be written, 2 bad arguments.
// -o is written whole (a temporary file beside it, renamed), and refused
// when it is not a regular file (a FIFO, a device, a folder).
#include <exception>
#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "llegir_fitxer/xarxa.h"
#include "tools/comu/fitxers.h"
#include "tools/comu/sortides.h"
#include "tools/genera_xarxa_lib.h"

namespace {

constexpr int codi_correcte = 0;
constexpr int codi_escriptura = 1;
constexpr int codi_arguments = 2;

int falla(int codi, const std::string& missatge) {
  // Names from the command line reach the terminal as plain text.
  std::cerr << "genera_xarxa: " << base::visible(missatge) << '\n';
  return codi;
}

int executa(const std::vector<std::string_view>& arguments) {
  namespace gx = generador_xarxes;
  const gx::ordre o = gx::analitza_arguments(arguments);
  if (o.ajuda) {
    std::cout << gx::text_ajuda();
    return codi_correcte;
  }
  // Generate before opening the file so that a rejected parameter leaves
  // no empty or half-written file behind.
  const gx::xarxa x = gx::genera(o);
  if (o.fitxer_sortida.empty()) {
    gx::escriu_xarxa(std::cout, x);
    std::cout.flush();
    return std::cout
               ? codi_correcte
               : falla(codi_escriptura, "no s'ha pogut escriure la sortida");
  }
  if (auto motiu = comu::escriu_fitxer(o.fitxer_sortida, llegir_fitxer::text_xarxa(x)))
    return falla(codi_escriptura, "-o: no s'ha pogut escriure el fitxer " +
                                      base::cita(o.fitxer_sortida) + ": " +
                                      *motiu);
  return codi_correcte;
}

}  // namespace

int main(int argc, char** argv) {
  comu::inicia_eina();
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0),
                                                argv + argc);
  try {
    return executa(arguments);
  } catch (const generador_xarxes::error_arguments& e) {
    return falla(codi_arguments, e.what());
  } catch (const std::bad_alloc&) {
    return falla(codi_escriptura, "no hi ha prou memòria per a aquesta xarxa");
  } catch (const std::exception& e) {
    return falla(codi_escriptura, e.what());
  }
}
