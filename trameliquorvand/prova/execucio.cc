#include "trameliquorvand/prova/execucio.h"

#include <sstream>

#include "trameliquorvand/informe.h"

namespace trameliquorvand::prova {

std::size_t compta(const std::string& text, const std::string& que) {
  std::size_t n = 0;
  for (auto p = text.find(que); p != std::string::npos;
       p = text.find(que, p + 1))
    ++n;
  return n;
}

std::string xarxa(std::int32_t num_nodes,
                  const std::vector<std::pair<int, int>>& arestes) {
  std::string s = "*Vertices " + std::to_string(num_nodes) + "\n";
  for (std::int32_t k = 1; k <= num_nodes; ++k)
    s += std::to_string(k) + " \"" + std::to_string(k) + "\"\n";
  s += "*Edges\n";
  for (auto [a, b] : arestes)
    s += std::to_string(a) + " " + std::to_string(b) + "\n";
  return s;
}

resultat_execucio executa(llegir_fitxer::sistema_memoria& fitxers,
                          const std::string& entrada, std::uint64_t llavor,
                          const std::function<void(entorn&)>& ajusta) {
  std::istringstream in(entrada);
  std::ostringstream out, err;
  entorn env{.entrada = in,
             .sortida = out,
             .errors = err,
             .llavor = llavor,
             .fitxers = fitxers};
  if (ajusta) ajusta(env);
  resultat_execucio r;
  r.estat = executar(env);
  r.sortida = std::move(out).str();
  r.errors = std::move(err).str();
  r.resultats = fitxers.contingut(kFitxerResultats);
  return r;
}

resultat_execucio executa_xarxa(const std::string& xarxa, int missatges,
                                int protocol, std::uint64_t llavor,
                                const std::string& tecles) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x.net", xarxa);
  return executa(fitxers,
                 std::to_string(missatges) + "\n" + std::to_string(protocol) +
                     "\nx.net\n" + tecles,
                 llavor);
}

}  // namespace trameliquorvand::prova
