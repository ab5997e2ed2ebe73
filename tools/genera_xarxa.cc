// genera_xarxa: writes a network file of a chosen family for trameliquorvand.
// Exit status: 0 done, 1 the file could not be written, 2 bad arguments.
#include <exception>
#include <fstream>
#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "tools/genera_xarxa_lib.h"

namespace {

constexpr int codi_correcte = 0;
constexpr int codi_escriptura = 1;
constexpr int codi_arguments = 2;

int falla(int codi, const std::string& missatge) {
  std::cerr << "genera_xarxa: " << missatge << '\n';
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
  std::ofstream fitxer(o.fitxer_sortida, std::ios::binary);
  if (!fitxer)
    return falla(codi_arguments,
                 "-o: no es pot crear el fitxer '" + o.fitxer_sortida + "'");
  gx::escriu_xarxa(fitxer, x);
  fitxer.close();
  return fitxer ? codi_correcte
                : falla(codi_escriptura,
                        "no s'ha pogut escriure '" + o.fitxer_sortida + "'");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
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
