// Test support: one whole run of the program in-process, on files held in
// memory, with the operator's answers given as text and every output kept.
//
// Thread safety: each call is independent.
#ifndef TRAMELIQUORVAND_PROVA_EXECUCIO_H_
#define TRAMELIQUORVAND_PROVA_EXECUCIO_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "llegir_fitxer/fitxers.h"
#include "trameliquorvand/trameliquorvand.h"

namespace trameliquorvand::prova {

struct resultat_execucio {
  int estat = -1;
  std::string sortida;
  std::string errors;
  std::optional<std::string> resultats;  // resultats.txt, if written
};

// How many times `que` occurs in `text`, overlaps included.
std::size_t compta(const std::string& text, const std::string& que);

// A network file in the program's format: N node lines, "*Edges", then one
// line "a b" per edge.
std::string xarxa(std::int32_t num_nodes,
                  const std::vector<std::pair<int, int>>& arestes);

// Runs the program with `entrada` as its standard input and `fitxers` as its
// files (the network and resultats.txt). `ajusta` may change the run's
// environment (thread start, allocation hook) before it starts.
resultat_execucio executa(llegir_fitxer::sistema_memoria& fitxers,
                          const std::string& entrada, std::uint64_t llavor = 1,
                          const std::function<void(entorn&)>& ajusta = {});

// The same with one network stored as "x.net" and the answers
// "<missatges>\n<protocol>\nx.net\n" followed by `tecles`.
resultat_execucio executa_xarxa(const std::string& xarxa, int missatges,
                                int protocol, std::uint64_t llavor = 1,
                                const std::string& tecles = "a\nb\n");

}  // namespace trameliquorvand::prova

#endif  // TRAMELIQUORVAND_PROVA_EXECUCIO_H_
