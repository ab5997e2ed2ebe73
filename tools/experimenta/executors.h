// Who runs a sweep's runs: the sweep (escombrat) hands each run out as a
// peticio_execucio, in its order, and takes the outcomes back in whatever
// order they end, writing the rows in its own. executor_local runs them in
// this process, side by side on threads of its own; another executor may
// deal them elsewhere (mpi/ deals them over MPI ranks), the sweep's logic
// staying one copy.
//
// Thread safety: an executor_execucions is used from one thread (the
// sweep's). executor_local's run threads share only its queue of ended runs,
// guarded by its mutex_.
#ifndef TOOLS_EXPERIMENTA_EXECUTORS_H_
#define TOOLS_EXPERIMENTA_EXECUTORS_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "base/sincronitzacio.h"
#include "tools/experimenta/execucio.h"

namespace experimenta {

// One run of a sweep, in values: what executa_una needs, and where its
// console text goes.
struct peticio_execucio {
  std::size_t index = 0;  // the run's place in the sweep's order
  std::size_t xarxa = 0;  // the network's index among the sweep's networks
  // Where the run reads its network: the file at *fitxer when that is set
  // and not empty (read again by the run, a block at a time), else the text
  // *contingut.
  const std::string* fitxer = nullptr;
  const std::string* contingut = nullptr;
  std::int32_t protocol = 0;
  std::int32_t missatges = 0;
  std::uint64_t llavor = 0;
  unsigned fils = 1;
  std::int64_t limit_salts = 0;
  bool per_missatge = false;
  // The file the run's console text goes to (--sortida); empty: none.
  std::string consola;
};

struct resultat_execucio {
  execucio e;
  bool consola_escrita = false;  // the console file made whole
};

class executor_execucions {
 public:
  virtual ~executor_execucions() = default;
  // How many runs may be under way at once.
  virtual std::size_t places() const = 0;
  // Starts the run `p`. REQUIRES: fewer than places() runs under way;
  // *p.fitxer and *p.contingut outlive the run.
  virtual void comenca(const peticio_execucio& p) = 0;
  // Waits for a run under way to end and gives its index and outcome.
  // REQUIRES: a run under way. Rethrows what a run threw. An executor that
  // can give up the runs under way asks `atura` now and then while it
  // waits; once it says the sweep stops, it gives them up and returns
  // nothing (their outcomes are never given; espera is not called again).
  virtual std::optional<std::pair<std::size_t, resultat_execucio>> espera(
      const std::function<bool()>& atura) = 0;
};

// Runs `p` here, on the calling thread, its console text (when asked)
// straight to its file as the run makes it; spread over processes through
// `repartit` when given (opcions_execucio::repartit).
resultat_execucio executa_peticio(
    const peticio_execucio& p,
    trameliquorvand::repartiment* repartit = nullptr);

// The runs on threads of this process: `places` of them side by side.
// Its destructor waits for the runs still under way.
class executor_local : public executor_execucions {
 public:
  explicit executor_local(std::size_t places);
  ~executor_local() override;

  std::size_t places() const override { return places_; }
  void comenca(const peticio_execucio& p) override EXCLUDES(mutex_);
  // Waits for the runs under way whatever `atura` says.
  std::optional<std::pair<std::size_t, resultat_execucio>> espera(
      const std::function<bool()>& atura) override EXCLUDES(mutex_);
  // As espera, without waiting: false when no run has ended yet.
  bool prova(std::pair<std::size_t, resultat_execucio>& r) EXCLUDES(mutex_);

 private:
  struct acabada {
    std::size_t index = 0;
    resultat_execucio r;
    std::exception_ptr error;
  };
  std::pair<std::size_t, resultat_execucio> recull(acabada a);
  // The oldest run ended and not yet taken; with `esperant`, waits for one.
  std::optional<acabada> treu_acabada(bool esperant);

  const std::size_t places_;
  std::map<std::size_t, std::thread> fils_;  // the sweep's thread's own
  base::mutex mutex_;
  std::condition_variable cv_;
  std::deque<acabada> acabades_ GUARDED_BY(mutex_);
};

// The executor experimenta uses for the sweep `fils` workers per run: with
// one worker, one run per processor side by side; otherwise one at a time,
// since each already uses every processor it is given.
std::unique_ptr<executor_execucions> executor_per_defecte(unsigned fils);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_EXECUTORS_H_
