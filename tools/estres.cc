// estres: many whole simulations in-process, one after another, on random
// networks (rings, grids, stars, complete graphs, preferential attachment,
// sparse random graphs, and graphs of scattered edges around a hub) with self
// loops, repeated and reversed edges, isolated nodes and assorted line ends
// added. Both protocols, 0 to a few thousand messages, on the pool with 1 to
// 16 workers or with a thread per agent. Every run is checked by
// comprovacio::comprova (see fuzz/comprovacio.h for the invariants); one run
// in ten instead has the memory for its k-th message refused, and must end
// in that error with k - 1 message lines, no hand-off and no results file.
// The first violation stops the program with a description and the case.
//
//   estres [--execucions N] [--segons S] [--llavor L] [--salts H]
//          [--termini T]
//
// It stops after N runs or S seconds, whichever comes first (defaults: 1000
// runs, 60 s). H bounds the expected hand-offs of one run (default 200000)
// by lowering its message count on networks where walks are long. A run
// that has not ended after T seconds (default 300) counts as hung.
// Exit status: 0 when every run held, 1 on a violation or a run that did not
// end within a generous deadline, 2 for bad arguments.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/sincronitzacio.h"
#include "fuzz/comprovacio.h"
#include "tools/genera_xarxa_lib.h"
#include "trameliquorvand/prova/execucio.h"

namespace {

namespace gx = generador_xarxes;

struct cas {
  trameliquorvand::tipus_executor executor =
      trameliquorvand::tipus_executor::piscina;
  unsigned treballadors = 0;
  std::int32_t falla_missatge = 0;  // refuse this message's memory; 0: none
  comprovacio::xarxa x;
  std::string fitxer;  // the network file as written
  std::string familia;
  std::int32_t missatges = 0;
  std::int32_t protocol = 1;
  std::uint64_t llavor = 0;
  std::string entrada;  // standard input
};

std::int32_t en_rang(gx::generador_aleatori& g, std::int32_t a,
                     std::int32_t b) {
  return a + static_cast<std::int32_t>(
                 g.en_rang(static_cast<std::uint64_t>(b - a + 1)));
}

bool amb_probabilitat(gx::generador_aleatori& g, int percent) {
  return static_cast<int>(g.en_rang(100)) < percent;
}

// A network of one of the families, as a list of edges.
comprovacio::xarxa familia(gx::generador_aleatori& g, std::string& nom) {
  const std::int32_t n = en_rang(g, 1, 40);
  gx::xarxa base;
  base.nodes = n;
  switch (n < 3 ? 6 : g.en_rang(7)) {
    case 0:
      nom = "anell";
      base = gx::genera_anell(n);
      break;
    case 1: {
      nom = "malla";
      std::vector<int> divisors;
      for (int c = 1; c <= n; ++c)
        if (n % c == 0) divisors.push_back(c);
      base = gx::genera_malla(n, divisors[g.en_rang(divisors.size())]);
      break;
    }
    case 2:
      nom = "estrella";
      base = gx::genera_estrella(n, en_rang(g, 1, n));
      break;
    case 3:
      nom = "completa";
      base = gx::genera_completa(n);
      break;
    case 4:
      nom = "barabasi";
      base = gx::genera_barabasi(n, en_rang(g, 1, std::min(3, n - 1)),
                                 g.seguent());
      break;
    case 5:
      nom = "erdos";
      base = gx::genera_erdos(
          n,
          std::min<double>(n - 1,
                           1.0 + static_cast<double>(g.en_rang(30)) / 10),
          g.seguent());
      break;
    default: {
      // Scattered edges, and often a hub joined to most nodes.
      nom = "dispersa";
      const std::int32_t arestes = en_rang(g, 0, 2 * n);
      for (std::int32_t k = 0; k < arestes; ++k) {
        int u = en_rang(g, 1, n), v = en_rang(g, 1, n);
        if (u > v) std::swap(u, v);
        if (u != v) base.arestes.push_back({u, v});
      }
      if (amb_probabilitat(g, 60)) {
        nom += "+hub";
        const int hub = en_rang(g, 1, n);
        for (int v = 1; v <= n; ++v)
          if (v != hub && amb_probabilitat(g, 85))
            base.arestes.push_back({std::min(hub, v), std::max(hub, v)});
      }
    }
  }
  comprovacio::xarxa x;
  x.nodes = n;
  for (const gx::aresta& a : base.arestes)
    x.arestes.push_back(amb_probabilitat(g, 30) ? llegir_fitxer::aresta{a.v, a.u}
                                                : a);
  // Self loops, repeats (either way round), and sometimes nodes cut off.
  if (amb_probabilitat(g, 50)) {
    nom += "+llacos";
    for (std::int32_t k = en_rang(g, 1, 4); k > 0; --k) {
      const std::int32_t v = en_rang(g, 1, n);
      x.arestes.insert(x.arestes.begin() + static_cast<long>(g.en_rang(
                                               x.arestes.size() + 1)),
                       {v, v});
    }
  }
  if (!x.arestes.empty() && amb_probabilitat(g, 50)) {
    nom += "+repetides";
    for (std::int32_t k = en_rang(g, 1, 6); k > 0; --k) {
      auto a = x.arestes[g.en_rang(x.arestes.size())];
      if (amb_probabilitat(g, 50)) std::swap(a.u, a.v);
      x.arestes.push_back(a);
    }
  }
  if (amb_probabilitat(g, 10)) {
    nom += "+aillats";
    const std::int32_t extra = en_rang(g, 1, 3);
    for (std::int32_t k = 0; k < extra && amb_probabilitat(g, 50); ++k)
      x.arestes.push_back({x.nodes + k + 1, x.nodes + k + 1});  // a lone self loop
    x.nodes += extra;
  }
  return x;
}

// The file, with line ends, blanks and labels varied as the reader allows.
std::string escriu(gx::generador_aleatori& g, const comprovacio::xarxa& x) {
  const std::string fi = amb_probabilitat(g, 20) ? "\r\n" : "\n";
  std::string s = (amb_probabilitat(g, 50) ? "*Vertices " : "*vertices  ") +
                  std::to_string(x.nodes) + fi;
  for (std::int32_t k = 1; k <= x.nodes; ++k)
    s += amb_probabilitat(g, 90)
             ? std::to_string(k) + " \"" + std::to_string(k) + "\"" + fi
             : fi;
  s += (amb_probabilitat(g, 50) ? "*Edges" : "*Arcs") + fi;
  for (auto [a, b] : x.arestes) {
    if (amb_probabilitat(g, 5)) s += " \t";
    s += std::to_string(a) + (amb_probabilitat(g, 10) ? "\t  " : " ") +
         std::to_string(b);
    if (amb_probabilitat(g, 5)) s += " 1";  // a weight, ignored
    s += fi;
  }
  if (amb_probabilitat(g, 20)) s += fi + "  " + fi;
  if (amb_probabilitat(g, 10) && s.size() >= fi.size())
    s.resize(s.size() - fi.size());  // no line end after the last line
  return s;
}

// Roughly the hand-offs one message makes: walks cover a network in about
// N^2 steps at worst; the highest-rank rule mostly goes straight.
std::int32_t missatges_max(std::int32_t n, std::int32_t protocol,
                           std::int64_t salts) {
  const std::int64_t per_missatge =
      protocol == 1 ? std::int64_t{n} * n / 2 + 1 : 2 * std::int64_t{n} + 1;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(salts / per_missatge, 1, 3000));
}

cas nou_cas(gx::generador_aleatori& g, std::int64_t salts) {
  cas c;
  c.x = familia(g, c.familia);
  c.fitxer = escriu(g, c.x);
  c.protocol = en_rang(g, 1, 2);
  const std::int32_t max = missatges_max(c.x.nodes, c.protocol, salts);
  switch (g.en_rang(4)) {
    case 0:
      c.missatges = en_rang(g, 0, 2);
      break;
    case 1:
      c.missatges = en_rang(g, 0, std::min(50, max));
      break;
    default:
      c.missatges = en_rang(g, 0, max);
  }
  c.llavor = g.seguent();
  if (amb_probabilitat(g, 25)) {
    c.executor = trameliquorvand::tipus_executor::fil_per_agent;
  } else {
    c.treballadors = static_cast<unsigned>(en_rang(g, 1, 16));
  }
  if (c.missatges > 0 && amb_probabilitat(g, 10))
    c.falla_missatge = en_rang(g, 1, c.missatges);
  const char* fins[] = {"\n", "\r\n", "\n\n"};
  const std::string fi = fins[g.en_rang(3)];
  c.entrada = std::to_string(c.missatges) + fi + std::to_string(c.protocol) +
              fi + "x.net" + fi;
  // The two key presses: typed, or the end of the input.
  if (amb_probabilitat(g, 80)) c.entrada += "a" + fi;
  if (amb_probabilitat(g, 80)) c.entrada += "b" + fi;
  return c;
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

// Runs the program on the case in a thread of its own, so that a run that
// never ends is reported instead of hanging the stress run.
comprovacio::execucio executa(const cas& c, std::chrono::seconds termini,
                              bool& acabada) {
  auto final = std::make_shared<final_execucio>();
  std::thread fil([final, entrada = c.entrada, fitxer = c.fitxer,
                   llavor = c.llavor, executor = c.executor,
                   treballadors = c.treballadors, falla = c.falla_missatge] {
    int vistos = 0;
    comprovacio::execucio r = trameliquorvand::prova::executa(
        entrada, fitxer, llavor, [&](trameliquorvand::entorn& env) {
          env.executor = executor;
          env.treballadors = treballadors;
          if (falla > 0)
            env.abans_de_reservar = [&vistos, falla](std::string_view que) {
              if (que == "missatge" && ++vistos == falla)
                throw std::bad_alloc();
            };
        });
    base::bloqueig l(final->mutex);
    final->r = std::move(r);
    final->fet = true;
    final->cv.notify_one();
  });
  comprovacio::execucio r;
  {
    base::bloqueig l(final->mutex);
    acabada = l.espera_durant(
        final->cv, termini, [&]() REQUIRES(final->mutex) { return final->fet; });
    if (acabada) r = std::move(final->r);
  }
  if (!acabada) {
    fil.detach();  // the caller stops the process
    return r;
  }
  fil.join();
  return r;
}

void descriu(const cas& c, std::uint64_t llavor_estres, std::int64_t numero,
             const comprovacio::execucio* r = nullptr) {
  if (r) std::cerr << "  exit status " << r->estat << ", stderr: " << r->errors;
  std::cerr << "  run " << numero << " of --llavor " << llavor_estres
            << ": network " << c.familia << ", " << c.x.nodes << " nodes, "
            << c.missatges << " messages, protocol " << c.protocol
            << ", program seed " << c.llavor << ", "
            << (c.executor == trameliquorvand::tipus_executor::piscina
                    ? "pool of " + std::to_string(c.treballadors) + " workers"
                    : std::string("a thread per agent"))
            << (c.falla_missatge > 0
                    ? ", memory refused at message " +
                          std::to_string(c.falla_missatge)
                    : std::string())
            << "\n  stdin: ";
  for (char ch : c.entrada)
    std::cerr << (ch == '\n' ? std::string("\\n")
                             : ch == '\r' ? std::string("\\r")
                                          : std::string(1, ch));
  std::cerr << "\n  x.net:\n" << c.fitxer << "\n";
}

// A run whose k-th message could not be had: that error alone, the k - 1
// messages before it printed, nothing handed on, no results file.
std::optional<std::string> comprova_fallada(const cas& c,
                                            const comprovacio::execucio& r) {
  const std::string esperat =
      "trameliquorvand: no hi ha prou memoria per als missatges de la "
      "simulacio\n";
  if (r.estat != 1) return "exit status " + std::to_string(r.estat) + ", not 1";
  if (r.errors != esperat) return "stderr is not the memory error alone";
  if (trameliquorvand::prova::compta(r.sortida, " =>") != static_cast<std::size_t>(c.falla_missatge - 1))
    return "not the " + std::to_string(c.falla_missatge - 1) +
           " message lines before the refused one";
  if (trameliquorvand::prova::compta(r.sortida, "REP UN MISSATGE") != 0) return "a message was delivered";
  if (r.resultats) return "resultats.txt was written";
  return std::nullopt;
}

bool llegeix_arg(std::string_view text, std::int64_t& v) {
  if (text.empty()) return false;
  v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9' || v > (std::int64_t{1} << 50)) return false;
    v = v * 10 + (ch - '0');
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t execucions = 1000, segons = 60, llavor = 1, salts = 200000,
               termini = 300;
  for (int i = 1; i < argc; i += 2) {
    const std::string_view a = argv[i];
    std::int64_t* on = a == "--execucions" ? &execucions
                       : a == "--segons"   ? &segons
                       : a == "--llavor"   ? &llavor
                       : a == "--salts"    ? &salts
                       : a == "--termini"  ? &termini
                                           : nullptr;
    if (on == nullptr || i + 1 >= argc || !llegeix_arg(argv[i + 1], *on)) {
      std::cerr << "estres: us: estres [--execucions N] [--segons S] "
                   "[--llavor L] [--salts H] [--termini T]\n";
      return 2;
    }
  }
  gx::generador_aleatori g(static_cast<std::uint64_t>(llavor));
  const auto inici = std::chrono::steady_clock::now();
  const auto fi = inici + std::chrono::seconds(segons);
  std::int64_t fetes = 0, refusades = 0, per_protocol[3] = {0, 0, 0};
  std::int64_t lliurats = 0, max_missatges = 0, a_la_piscina = 0, fallades = 0;
  std::set<std::string> families;
  for (; fetes < execucions && std::chrono::steady_clock::now() < fi;) {
    const cas c = nou_cas(g, std::max<std::int64_t>(salts, 1));
    ++fetes;
    bool acabada = false;
    const comprovacio::execucio r = executa(c, std::chrono::seconds(termini), acabada);
    if (!acabada) {
      std::cerr << "estres: the run did not end within " << termini << " s\n";
      descriu(c, static_cast<std::uint64_t>(llavor), fetes);
      std::cerr.flush();
      std::_Exit(1);
    }
    bool refusada = false;
    if (auto error = c.falla_missatge > 0
                         ? comprova_fallada(c, r)
                         : comprovacio::comprova(c.x, c.missatges, c.protocol,
                                                 r, &refusada)) {
      std::cerr << "estres: invariant violated: " << *error << "\n";
      descriu(c, static_cast<std::uint64_t>(llavor), fetes, &r);
      return 1;
    }
    ++per_protocol[c.protocol];
    if (c.executor == trameliquorvand::tipus_executor::piscina)
      ++a_la_piscina;
    if (c.falla_missatge > 0) {
      ++fallades;
      continue;
    }
    families.insert(c.familia.substr(0, c.familia.find('+')));
    if (refusada) {
      ++refusades;
    } else {
      lliurats += c.missatges;
      max_missatges = std::max<std::int64_t>(max_missatges, c.missatges);
    }
  }
  const double durada = std::chrono::duration<double>(
                            std::chrono::steady_clock::now() - inici)
                            .count();
  std::printf(
      "estres: %lld runs in %.1f s (protocol 1: %lld, protocol 2: %lld; "
      "%lld on the pool, %lld with a thread per agent; %lld failed for "
      "memory mid-way, %lld accepted, %lld refused; %lld messages delivered, "
      "at most %lld in one run; %zu network families), every invariant held\n",
      static_cast<long long>(fetes), durada,
      static_cast<long long>(per_protocol[1]),
      static_cast<long long>(per_protocol[2]),
      static_cast<long long>(a_la_piscina),
      static_cast<long long>(fetes - a_la_piscina),
      static_cast<long long>(fallades),
      static_cast<long long>(fetes - refusades - fallades),
      static_cast<long long>(refusades), static_cast<long long>(lliurats),
      static_cast<long long>(max_missatges), families.size());
  return 0;
}
