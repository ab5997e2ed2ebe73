// What every fuzz target asserts about a run or a read: it ends normally or
// in the program's one clear error line; anything else aborts, so that
// libFuzzer keeps the input as a crash.
//
// Thread safety: pure functions, plus the in-process run of `executa`
// (trameliquorvand/prova/execucio.h).
#ifndef FUZZ_COMU_H_
#define FUZZ_COMU_H_

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/comprovacio.h"
#include "trameliquorvand/prova/execucio.h"

namespace fuzz {

[[noreturn]] inline void falla(const std::string& que) {
  std::fprintf(stderr, "fuzz: %s\n", que.c_str());
  std::abort();
}

// One whole run on `xarxa` stored as "x.net", with `entrada` as stdin.
using trameliquorvand::prova::executa;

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
