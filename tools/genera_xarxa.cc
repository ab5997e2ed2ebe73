// genera_xarxa: writes a network file of a chosen family for trameliquorvand.
// Exit status: 0 done, 1 the file could not be written, 2 bad arguments.
// -o is written whole (a temporary file beside it, renamed), and refused
// when it is not a regular file (a FIFO, a device, a folder).
#include <exception>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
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
  // Names from the command line reach the terminal as plain text; the
  // tool's own accented words stay as they are.
  std::cerr << "genera_xarxa: " << base::visible_utf8(missatge) << '\n';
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
  // no empty or half-written file behind. A Barabasi-Albert network is
  // held by smaller end (4 bytes an edge); either is written a block at a
  // time, never as one text.
  std::optional<gx::xarxa_per_nodes> per_nodes;
  std::optional<gx::xarxa> x;
  if (o.familia == "barabasi")
    per_nodes = gx::genera_barabasi_per_nodes(o);
  else
    x = gx::genera(o);
  auto escriu = [&](const std::function<bool(std::string_view)>& bloc) {
    if (per_nodes)
      gx::escriu_per_blocs(*per_nodes, bloc);
    else
      gx::escriu_per_blocs(*x, bloc);
  };
  if (o.fitxer_sortida.empty()) {
    escriu([](std::string_view b) {
      std::cout.write(b.data(), static_cast<std::streamsize>(b.size()));
      return static_cast<bool>(std::cout);
    });
    std::cout.flush();
    return std::cout
               ? codi_correcte
               : falla(codi_escriptura, "no s'ha pogut escriure la sortida");
  }
  auto motiu = comu::escriu_fitxer_per_blocs(o.fitxer_sortida, escriu);
  if (motiu)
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
