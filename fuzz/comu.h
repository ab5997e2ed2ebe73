// What every fuzz target asserts about a run or a read: it ends normally or
// in the program's one clear error line; anything else aborts, so that
// libFuzzer keeps the input as a crash.
//
// Thread safety: pure functions, plus the in-process run of `executa`.
#ifndef FUZZ_COMU_H_
#define FUZZ_COMU_H_

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "fuzz/comprovacio.h"
#include "llegir_fitxer/fitxers.h"
#include "trameliquorvand/trameliquorvand.h"

namespace fuzz {

[[noreturn]] inline void falla(const std::string& que) {
  std::fprintf(stderr, "fuzz: %s\n", que.c_str());
  std::abort();
}

// One whole run on `xarxa` stored as "x.net", with `entrada` as stdin.
inline comprovacio::execucio executa(
    const std::string& entrada, const std::string& xarxa, std::uint64_t llavor,
    const std::function<void(trameliquorvand::entorn&)>& ajusta = {}) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x.net", xarxa);
  std::istringstream in(entrada);
  std::ostringstream out, err;
  trameliquorvand::entorn env{.entrada = in,
                              .sortida = out,
                              .errors = err,
                              .llavor = llavor,
                              .fitxers = fitxers};
  if (ajusta) ajusta(env);
  comprovacio::execucio r;
  r.estat = trameliquorvand::executar(env);
  r.sortida = std::move(out).str();
  r.errors = std::move(err).str();
  r.resultats = fitxers.contingut("resultats.txt");
  return r;
}

// Exit 0 with nothing on stderr, or exit 1 with exactly one error line.
inline void comprova_final(const comprovacio::execucio& r) {
  if (r.estat == 0) {
    if (!r.errors.empty()) falla("exit 0 with stderr: " + r.errors);
    return;
  }
  if (r.estat != 1) falla("exit status " + std::to_string(r.estat));
  if (auto e = comprovacio::comprova_linia_error(r.errors)) falla(*e);
}

}  // namespace fuzz

#endif  // FUZZ_COMU_H_
