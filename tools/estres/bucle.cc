/*
 * Draws cases one at a time from a single generator, runs each on its own thread under a deadline,
 * checks the outcome and adds it to a running count. estressa drives this: nou_cas gives the case,
 * executa_amb_termini runs the program's callback, and comprova_fallada or comprova judges the
 * result. A run that breaks a rule or hangs ends the loop before recompte sees it, so the summary
 * covers runs that held. Each case depends on the draws before it: to reach run N again, repeat
 * the loop with the same seed, hop bound and abast.
 */
#include "tools/estres/bucle.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

#include "base/sincronitzacio.h"
#include "trameliquorvand/prova/execucio.h"

namespace estres {
namespace {

namespace gx = generador_xarxes;

// Decimal digits only: an empty text, a sign or a blank fails. On failure v may hold a partial
// value, which llegeix_opcions drops with the rest of its options.
bool llegeix_arg(std::string_view text, std::int64_t& v) {
  if (text.empty()) return false;
  v = 0;
  for (char ch : text) {
    // The bound is tested before the digit goes in, so v is at most 2^50 when multiplied and the
    // result stays near 1.1e16, far below the 64-bit limit.
    if (ch < '0' || ch > '9' || v > (std::int64_t{1} << 50)) return false;
    v = v * 10 + (ch - '0');
  }
  return true;
}

// Where a run's thread leaves its result. Shared with that thread, so that
// a thread that outlives the wait (a run that never ends) still writes into
// live memory until the process stops.
struct final_execucio {
  base::mutex mutex;
  std::condition_variable cv;
  bool fet GUARDED_BY(mutex) = false;
  comprovacio::execucio r GUARDED_BY(mutex);
};

// What the runs came to, for the summary line.
struct recompte {
  std::int64_t fetes = 0, refusades = 0, per_protocol[3] = {0, 0, 0};
  std::int64_t lliurats = 0, max_missatges = 0, a_la_piscina = 0,
               fallades = 0;
  std::set<std::string> families;

  // fetes is not touched here: estressa raises it before the run. A case with refused memory
  // counts for its protocol and executor but adds neither a family nor messages.
  void compta(const cas& c, bool refusada) {
    ++per_protocol[c.protocol];
    if (c.executor == trameliquorvand::tipus_executor::piscina) ++a_la_piscina;
    if (c.falla_missatge > 0) {
      ++fallades;
      return;
    }
    // Cut at the first '+', so "dispersa+hub+llacos" counts as "dispersa"; without a '+' the whole
    // name is kept.
    families.insert(c.familia.substr(0, c.familia.find('+')));
    if (refusada) {
      ++refusades;
    } else {
      lliurats += c.missatges;
      max_missatges = std::max<std::int64_t>(max_missatges, c.missatges);
    }
  }
};

void descriu_execucio(const programa& p, const cas& c, std::uint64_t llavor,
                      std::int64_t numero,
                      const comprovacio::execucio* r = nullptr) {
  if (r)
    std::cerr << "  exit status " << r->estat << ", stderr: "
              << (r->errors.empty() ? "(none)\n" : r->errors);
  std::cerr << "  run " << numero << " of --llavor " << llavor
            << (p.ambit.empty() ? "" : ", " + p.ambit)
            << (p.com ? ", " + p.com(c) : std::string()) << ": ";
  descriu(std::cerr, c);
}

void resumeix(const programa& p, const recompte& n, double durada) {
  std::printf(
      "%s: %lld runs%s%s in %.1f s (protocol 1: %lld, protocol 2: %lld; "
      "%lld on the pool, %lld with a thread per agent; %lld failed for "
      "memory mid-way, %lld accepted, %lld refused; %lld messages delivered, "
      "at most %lld in one run; %zu network families), every invariant held\n",
      p.nom.c_str(), static_cast<long long>(n.fetes),
      p.ambit.empty() ? "" : " ", p.ambit.c_str(), durada,
      static_cast<long long>(n.per_protocol[1]),
      static_cast<long long>(n.per_protocol[2]),
      static_cast<long long>(n.a_la_piscina),
      static_cast<long long>(n.fetes - n.a_la_piscina),
      static_cast<long long>(n.fallades),
      static_cast<long long>(n.fetes - n.refusades - n.fallades),
      static_cast<long long>(n.refusades), static_cast<long long>(n.lliurats),
      static_cast<long long>(n.max_missatges), n.families.size());
}

}  // namespace

std::optional<opcions> llegeix_opcions(int argc, char** argv) {
  opcions o;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view a = argv[i];
    std::int64_t* on = a == "--execucions" ? &o.execucions
                       : a == "--segons"   ? &o.segons
                       : a == "--llavor"   ? &o.llavor
                       : a == "--salts"    ? &o.salts
                       : a == "--termini"  ? &o.termini
                                           : nullptr;
    // i + 1 >= argc is tested before argv[i + 1] is read, so a trailing option without a value
    // fails here. An option given twice keeps its last value.
    if (on == nullptr || i + 1 >= argc || !llegeix_arg(argv[i + 1], *on))
      return std::nullopt;
  }
  return o;
}

std::string us(const std::string& programa) {
  return programa + ": us: " + programa +
         " [--execucions N] [--segons S] [--llavor L] [--salts H] "
         "[--termini T]";
}

comprovacio::execucio executa_amb_termini(
    std::function<comprovacio::execucio()> cos, std::chrono::seconds termini,
    bool& acabada) {
  auto final = std::make_shared<final_execucio>();
  std::thread fil([final, cos = std::move(cos)] {
    // Runs without the lock, so that the waiting thread can take the mutex and give up at the
    // deadline while cos is still busy.
    comprovacio::execucio r = cos();
    base::bloqueig l(final->mutex);
    final->r = std::move(r);
    final->fet = true;
    final->cv.notify_one();
  });
  comprovacio::execucio r;
  {
    base::bloqueig l(final->mutex);
    // The predicate is read under the lock, so a run that ended before the wait began is still
    // noticed, though its notification found nobody waiting.
    acabada = l.espera_durant(
        final->cv, termini, [&]() REQUIRES(final->mutex) { return final->fet; });
    if (acabada) r = std::move(final->r);
  }
  // Destroying a std::thread that is still joinable would call std::terminate, hence the detach; r
  // goes back default-constructed.
  if (!acabada) {
    fil.detach();  // the caller stops the process
    return r;
  }
  fil.join();
  return r;
}

comprovacio::execucio executa_cas(const cas& c,
                                  trameliquorvand::repartiment* repartit) {
  return trameliquorvand::prova::executa(
      c.entrada, c.fitxer, c.llavor, [&](trameliquorvand::entorn& env) {
        env.executor = c.executor;
        env.treballadors = c.treballadors;
        env.abans_de_reservar = refusa_memoria(c);
        env.repartit = repartit;
      });
}

std::optional<std::string> comprova_fallada(const cas& c,
                                            const comprovacio::execucio& r) {
  const std::string esperat =
      "trameliquorvand: no hi ha prou memoria per als missatges de la "
      "simulacio\n";
  if (r.estat != 1) return "exit status " + std::to_string(r.estat) + ", not 1";
  if (r.errors != esperat) return "stderr is not the memory error alone";
  // With falla_missatge 4 the output must hold exactly three " =>", with 1 none. The difference
  // cannot go negative, since estressa calls this for cases with falla_missatge above 0.
  if (trameliquorvand::prova::compta(r.sortida, " =>") !=
      static_cast<std::size_t>(c.falla_missatge - 1))
    return "not the " + std::to_string(c.falla_missatge - 1) +
           " message lines before the refused one";
  if (trameliquorvand::prova::compta(r.sortida, "REP UN MISSATGE") != 0)
    return "a message was delivered";
  if (r.resultats) return "resultats.txt was written";
  return std::nullopt;
}

int estressa(const opcions& o, const programa& p) {
  const auto llavor = static_cast<std::uint64_t>(o.llavor);
  gx::generador_aleatori g(llavor);
  const auto inici = std::chrono::steady_clock::now();
  const auto fi = inici + std::chrono::seconds(o.segons);
  recompte n;
  // The clock is read between runs only, so a run begun just before the end can carry the loop
  // past segons. If no run fits, the summary reports 0 runs and the status is 0.
  while (n.fetes < o.execucions && std::chrono::steady_clock::now() < fi) {
    // llegeix_opcions accepts --salts 0, while nou_cas needs at least 1.
    const cas c = nou_cas(g, std::max<std::int64_t>(o.salts, 1), p.casos);
    ++n.fetes;
    bool acabada = false;
    // `p` is the caller's until the process ends, hung run or not.
    const comprovacio::execucio r = executa_amb_termini(
        [&p, c] { return p.executa(c); }, std::chrono::seconds(o.termini),
        acabada);
    if (!acabada) {
      std::cerr << p.nom << ": the run did not end within " << o.termini
                << " s\n";
      descriu_execucio(p, c, llavor, n.fetes);
      // _Exit runs no destructors or exit handlers, so static objects that the detached thread may
      // still use are not torn down under it.
      std::cerr.flush();
      // Under mpirun too: a process that ends without MPI_Finalize ends
      // the job, whatever the hung run's thread is doing in MPI.
      std::_Exit(1);
    }
    // Only comprova can set this; it makes compta count the run as refused instead of adding its
    // messages to the delivered ones.
    bool refusada = false;
    if (auto error = c.falla_missatge > 0
                         ? comprova_fallada(c, r)
                         : comprovacio::comprova(c.x, c.missatges, c.protocol,
                                                 r, &refusada)) {
      std::cerr << p.nom << ": invariant violated: " << *error << "\n";
      descriu_execucio(p, c, llavor, n.fetes, &r);
      return 1;
    }
    n.compta(c, refusada);
  }
  resumeix(p, n,
           std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                         inici)
               .count());
  return 0;
}

}  // namespace estres
