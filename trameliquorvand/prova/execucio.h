// Test support, shared by the tests, the fuzz targets, the stress program and
// the benchmarks: a run's parameters on the executor the tests run on; one
// whole session of the program in-process, on files held in memory, with the
// operator's answers given as text and every output kept; and the text of a
// network file.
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

#include "base/sincronitzacio.h"
#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/xarxa.h"
#include "trameliquorvand/agents.h"
#include "trameliquorvand/registre_salts.h"
#include "trameliquorvand/simula.h"
#include "trameliquorvand/trameliquorvand.h"

namespace trameliquorvand::prova {

// A hop recorder that keeps every hop in the order the agents report them.
class recull_salts : public registre_salts {
 public:
  void salt(const salt_registrat& s) override EXCLUDES(mutex_) {
    base::bloqueig l(mutex_);
    tots_.push_back(s);
  }
  std::vector<salt_registrat> tots() const EXCLUDES(mutex_) {
    base::bloqueig l(mutex_);
    return tots_;
  }

 private:
  mutable base::mutex mutex_;
  std::vector<salt_registrat> tots_ GUARDED_BY(mutex_);
};

struct resultat_execucio {
  int estat = -1;
  std::string sortida;
  std::string errors;
  std::optional<std::string> resultats;  // resultats.txt, if written
};

// The executor the tests run agents on: a thread per agent when the
// environment variable TRAMELIQUORVAND_PROVA_EXECUTOR is "fil_per_agent"
// (CTest runs every whole-run test once so), otherwise the pool.
tipus_executor executor_de_prova();
opcions_executor opcions_de_prova();

// How many times `que` occurs in `text`, overlaps included.
std::size_t compta(const std::string& text, const std::string& que);

// The network file of `x` (llegir_fitxer::escriu_xarxa).
using llegir_fitxer::text_xarxa;

// The same for edges given as pairs, in their order, self loops and repeats
// as they are.
std::string xarxa(std::int32_t num_nodes,
                  const std::vector<std::pair<int, int>>& arestes);

// A run of the network file `xarxa` in `fitxers` on executor_de_prova(),
// every other parameter at its default.
parametres_simulacio parametres_de_prova(llegir_fitxer::sistema_fitxers& fitxers,
                                         const std::string& xarxa);

// Runs the program with `entrada` as its standard input and `fitxers` as its
// files (the network and resultats.txt), its agents on executor_de_prova().
// `ajusta` may change the run's environment (executor, thread start,
// allocation hook) before it starts.
resultat_execucio executa(llegir_fitxer::sistema_memoria& fitxers,
                          const std::string& entrada, std::uint64_t llavor = 1,
                          const std::function<void(entorn&)>& ajusta = {});

// The same with the network file `xarxa` stored as "x.net".
resultat_execucio executa(const std::string& entrada, const std::string& xarxa,
                          std::uint64_t llavor = 1,
                          const std::function<void(entorn&)>& ajusta = {});

// The same with the answers "<missatges>\n<protocol>\nx.net\n" followed by
// `tecles`.
resultat_execucio executa_xarxa(const std::string& xarxa, int missatges,
                                int protocol, std::uint64_t llavor = 1,
                                const std::string& tecles = "a\nb\n");

}  // namespace trameliquorvand::prova

#endif  // TRAMELIQUORVAND_PROVA_EXECUCIO_H_
