// What the Python module runs, kept apart from Python so that it builds and is
// tested with the rest of the program (sanitizers included): one run of the
// run API on a network held in memory, the per-message record of its hops, a
// sweep as experimenta makes it, and a way to run any of them on a thread of
// its own while the caller watches for an interruption.
//
// Thread safety: executa_una and escombra may run in several threads at
// once; registre_missatges locks what it keeps (mutex_); executa_aturable is
// called from the thread that watches.
#ifndef PYTHON_EXECUCIO_H_
#define PYTHON_EXECUCIO_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/sincronitzacio.h"
#include "llegir_fitxer/xarxa.h"
#include "trameliquorvand/registre_salts.h"
#include "trameliquorvand/simula.h"

namespace modul_python {

// A network with the name its runs read it under (the name its error lines
// and its rows give).
struct xarxa_amb_nom {
  std::string nom;
  llegir_fitxer::xarxa x;
  std::string fitxer = {};  // the file's path as given; empty when none
};

struct execucio {
  trameliquorvand::resum_execucio resum;
  double segons = 0.0;  // the call to simula, network load included
};

// One run of `x` on `fils` workers of the pool (0: one per processor),
// through an in-memory file system holding the network's text under x.nom.
execucio executa_una(const xarxa_amb_nom& x, std::int32_t protocol,
                     std::int32_t missatges, std::uint64_t llavor,
                     unsigned fils, std::int64_t limit_salts,
                     trameliquorvand::aturada* atura,
                     trameliquorvand::registre_salts* salts = nullptr);

// What became of each message of a run, from its hops: where it started
// (its first hop's node), where it ended, whether it was delivered or lost
// at the hop limit, and how many hand-offs it made.
class registre_missatges : public trameliquorvand::registre_salts {
 public:
  struct missatge {
    std::int32_t origen = 0;
    std::int32_t desti = 0;
    bool lliurat = false;
    bool perdut = false;
    std::int64_t salts = 0;
  };

  explicit registre_missatges(std::int32_t missatges);
  void salt(const trameliquorvand::salt_registrat& s) override EXCLUDES(mutex_);

  // Message k - 1 is the run's message k. The destination of a lost
  // message is not in its hops: it comes from the run's own routes
  // (`rutes`, the outcome's resum_execucio::rutes, kept with guarda_rutes),
  // checked against the hops of every message; a mismatch throws
  // std::logic_error. REQUIRES: the run ended ok.
  std::vector<missatge> missatges(
      const std::vector<trameliquorvand::resum_execucio::ruta>& rutes) const
      EXCLUDES(mutex_);

 private:
  mutable base::mutex mutex_;
  std::vector<missatge> missatges_ GUARDED_BY(mutex_);
};

// One row of a sweep: experimenta's runs CSV row (tools/experimenta/csv.h,
// kCapcaleraCsv), its numbers as numbers.
struct fila_escombrat {
  std::string xarxa;
  std::int32_t nodes = 0;
  std::int64_t arestes = 0;
  std::int32_t protocol = 0;
  std::int32_t missatges = 0;
  std::uint64_t llavor = 0;
  unsigned fils = 0;
  std::string estat;  // "ok" or "refusat"
  std::int64_t lliurats = 0;
  std::int64_t salts = 0;
  std::int64_t distancia_maxima = 0;
  std::optional<double> distancia_mitjana;  // salts / lliurats; ok only
  double segons = 0.0;
  std::optional<double> salts_per_segon;  // ok only
  std::string motiu;                      // the refusal's line
  std::int64_t perduts = 0;
  std::optional<double> taxa_lliurament;  // lliurats / generated; ok only
  std::string fitxer;                     // xarxa_amb_nom::fitxer
  std::int64_t limit_salts = 0;
};

// The row of one run of `x`. REQUIRES: the run was ok or refused.
fila_escombrat fila_de(const xarxa_amb_nom& x, std::int32_t protocol,
                       std::int32_t missatges, std::uint64_t llavor,
                       unsigned fils, std::int64_t limit_salts,
                       const execucio& e);

struct ordre_escombrat {
  std::vector<std::int32_t> protocols;
  std::vector<std::int32_t> missatges;
  std::int64_t repeticions = 1;
  std::uint64_t llavor = 1;
  unsigned fils = 1;
  std::int64_t limit_salts = 0;
};

// The sweep experimenta makes: for each network, protocol and message count
// in their order, repetition k with seed llavor + k; runs of one worker each
// side by side, one per processor, others one at a time; the rows in that
// order. A run that fails throws base::error_programa with "NOM: line". Told
// to stop through `atura`, it returns the rows made so far.
std::vector<fila_escombrat> escombra(const std::vector<xarxa_amb_nom>& xarxes,
                                     const ordre_escombrat& o,
                                     trameliquorvand::aturada* atura);

// Runs `feina` on a thread of its own while the calling thread waits,
// asking `interromput` every `interval` whether to stop; the first time it
// says so, `atura` is told and the wait goes on until `feina` returns (the
// runs it makes end through `atura`). Rethrows what `feina` throws. Returns
// whether `interromput` said to stop.
bool executa_aturable(const std::function<void()>& feina,
                      trameliquorvand::aturada& atura,
                      const std::function<bool()>& interromput,
                      std::chrono::milliseconds interval);

}  // namespace modul_python

#endif  // PYTHON_EXECUCIO_H_
