// The networks of a sweep: each file read once from disk and checked by the
// program's own reader, given a short unique name for its per-run files, and
// the program's error lines given back with the user's path in them.
//
// Thread safety: carrega_xarxa reads the file system; the rest are pure
// functions.
#ifndef TOOLS_EXPERIMENTA_XARXES_H_
#define TOOLS_EXPERIMENTA_XARXES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace experimenta {

struct xarxa_carregada {
  std::string ruta;  // as the user gave it
  std::string nom;   // the stem of its per-run files, unique in the sweep
  std::string contingut;
  std::int32_t nodes = 0;
  std::size_t arestes = 0;
  bool fallida = false;  // refused: no more runs on it
};

// The network file at `ruta` (relative to this process's folder), read and
// checked; `nom` is left empty. Throws base::error_programa with the
// program's own line for a file it would not open or would refuse.
xarxa_carregada carrega_xarxa(const std::string& ruta);

// Gives each network its `nom`: the file name without its extension, control
// characters as '_', with "_2", "_3"... after it when networks of the sweep
// share it.
void posa_noms(std::vector<xarxa_carregada>& xarxes);

// The name the network is given inside a run; the program's error lines are
// given back with the user's path in its place.
inline constexpr char kNomXarxaInterna[] = "xarxa.net";

// The program's error line `motiu` with the user's path `ruta` in place of
// the name the network had inside the run.
std::string amb_ruta(const std::string& motiu, const std::string& ruta);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_XARXES_H_
