/*
 * Runs the whole program inside the calling process and gathers its outputs into one value. The
 * three ways to start a session form a chain: executa_xarxa composes the operator's answers, the
 * next executa puts the network in a fresh in-memory file system, and the last one wires string
 * streams into an entorn and calls executar. The executor choice is read from the environment
 * afresh each time one is needed.
 */
#include "trameliquorvand/prova/execucio.h"

#include <cstdlib>
#include <sstream>
#include <string_view>

#include "trameliquorvand/informe.h"

namespace trameliquorvand::prova {

tipus_executor executor_de_prova() {
  const char* v = std::getenv("TRAMELIQUORVAND_PROVA_EXECUTOR");
  // The null test must come first, since a string_view cannot be built from a null pointer. The
  // match is exact, so any other value selects the pool.
  return v != nullptr && std::string_view(v) == "fil_per_agent"
             ? tipus_executor::fil_per_agent
             : tipus_executor::piscina;
}

opcions_executor opcions_de_prova() {
  opcions_executor o;
  o.tipus = executor_de_prova();
  return o;
}

std::size_t compta(const std::string& text, const std::string& que) {
  std::size_t n = 0;
  // Advancing by one character, not by the length of que, is what counts overlaps: "aa" in "aaa"
  // is found at 0 and 1, giving 2.
  for (auto p = text.find(que); p != std::string::npos;
       p = text.find(que, p + 1))
    ++n;
  return n;
}

std::string xarxa(std::int32_t num_nodes,
                  const std::vector<std::pair<int, int>>& arestes) {
  llegir_fitxer::xarxa x{num_nodes, {}};
  x.arestes.reserve(arestes.size());
  for (auto [a, b] : arestes) x.arestes.push_back({a, b});
  return text_xarxa(x);
}

parametres_simulacio parametres_de_prova(llegir_fitxer::sistema_fitxers& fitxers,
                                         const std::string& xarxa) {
  parametres_simulacio p{.fitxers = fitxers, .xarxa = xarxa};
  p.executor = executor_de_prova();
  return p;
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
  env.executor = executor_de_prova();
  // Comes after the default executor is set, so that ajusta can override it; an empty function is
  // skipped because calling it would throw.
  if (ajusta) ajusta(env);
  resultat_execucio r;
  r.estat = executar(env);
  r.sortida = std::move(out).str();
  r.errors = std::move(err).str();
  r.resultats = fitxers.contingut(kFitxerResultats);
  return r;
}

resultat_execucio executa(const std::string& entrada, const std::string& xarxa,
                          std::uint64_t llavor,
                          const std::function<void(entorn&)>& ajusta) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x.net", xarxa);
  return executa(fitxers, entrada, llavor, ajusta);
}

resultat_execucio executa_xarxa(const std::string& xarxa, int missatges,
                                int protocol, std::uint64_t llavor,
                                const std::string& tecles) {
  // With 5 messages, protocol 2 and the default tecles, the input is "5\n2\nx.net\na\nb\n". The
  // file name must match the one executa stores the network under.
  return executa(std::to_string(missatges) + "\n" + std::to_string(protocol) +
                     "\nx.net\n" + tecles,
                 xarxa, llavor);
}

}  // namespace trameliquorvand::prova
