/*
 * Runs each request on a thread of its own and hands results back in the order they finish. The
 * thread started by comenca leaves its result or exception in acabades_, under mutex_; espera
 * (blocking) or prova (not) takes the oldest, and recull joins the thread and rethrows its
 * exception to the caller. fils_ is used by the calling side alone, so it needs no lock.
 */
#include "tools/experimenta/executors.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace experimenta {

resultat_execucio executa_peticio(const peticio_execucio& p,
                                  trameliquorvand::repartiment* repartit) {
  opcions_execucio op;
  op.repartit = repartit;
  op.fils = p.fils;
  op.limit_salts = p.limit_salts;
  op.per_missatge = p.per_missatge;
  std::ofstream consola;
  if (!p.consola.empty()) {
    consola.open(std::filesystem::path(p.consola),
                 std::ios::binary | std::ios::trunc);
    // If the file does not open, the run still goes ahead without console text and consola_escrita
    // ends false.
    if (consola) op.consola = &consola;
  }
  resultat_execucio r;
  const bool de_fitxer = p.fitxer != nullptr && !p.fitxer->empty();
  r.e = executa_una(font_xarxa{.fitxer = de_fitxer ? *p.fitxer : std::string(),
                               .text = de_fitxer ? std::string_view()
                                                 : std::string_view(*p.contingut)},
                    p.protocol, p.missatges, p.llavor, op);
  if (!p.consola.empty()) {
    // Closing flushes the last buffered text, so a failed write may show only now; fail() is asked
    // afterwards.
    consola.close();
    r.consola_escrita = op.consola != nullptr && !consola.fail();
  }
  return r;
}

executor_local::executor_local(std::size_t places)
    : places_(std::max<std::size_t>(1, places)) {}

executor_local::~executor_local() {
  // Destroying a joinable std::thread ends the process, so runs never collected are waited for and
  // their results dropped.
  for (auto& [index, fil] : fils_) fil.join();
}

// REQUIRES: p.index is not that of a run still uncollected, since fils_ holds one thread per
// index.
void executor_local::comenca(const peticio_execucio& p) {
  // A thread the system refuses throws out of here; the runs already
  // started are joined by the destructor.
  fils_.emplace(p.index, std::thread([this, p] {
                  acabada a;
                  a.index = p.index;
                  try {
                    a.r = executa_peticio(p);
                  } catch (...) {
                    // An exception leaving the thread function would end the process, so it is
                    // carried to recull instead.
                    a.error = std::current_exception();
                  }
                  base::bloqueig l(mutex_);
                  acabades_.push_back(std::move(a));
                  cv_.notify_one();
                }));
}

std::pair<std::size_t, resultat_execucio> executor_local::recull(acabada a) {
  const auto it = fils_.find(a.index);
  it->second.join();
  fils_.erase(it);
  if (a.error) std::rethrow_exception(a.error);
  return {a.index, std::move(a.r)};
}

std::optional<executor_local::acabada> executor_local::treu_acabada(
    bool esperant) {
  base::bloqueig l(mutex_);
  if (esperant)
    l.espera(cv_, [&]() REQUIRES(mutex_) { return !acabades_.empty(); });
  if (acabades_.empty()) return std::nullopt;
  acabada a = std::move(acabades_.front());
  acabades_.pop_front();
  return a;
}

std::optional<std::pair<std::size_t, resultat_execucio>>
executor_local::espera(const std::function<bool()>&) {
  // REQUIRES: a run started and not yet collected; otherwise nothing would ever wake this wait.
  // The function passed in is not called.
  return recull(*treu_acabada(true));
}

bool executor_local::prova(std::pair<std::size_t, resultat_execucio>& r) {
  std::optional<acabada> a = treu_acabada(false);
  if (!a) return false;
  r = recull(std::move(*a));
  return true;
}

std::unique_ptr<executor_execucions> executor_per_defecte(unsigned fils) {
  // Single-worker runs go side by side, one per processor (8 processors, 8 places); with any other
  // fils, runs get one place. hardware_concurrency may return 0, hence the max.
  return std::make_unique<executor_local>(
      fils == 1 ? std::max(1u, std::thread::hardware_concurrency()) : 1);
}

}  // namespace experimenta
