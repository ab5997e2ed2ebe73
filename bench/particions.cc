// How many edges and how many hops cross between the processes of a run
// spread over them, for the blocks the run deals today (consecutive numbers
// balanced by degree, mpi/particio.h's blocs_per_graus) and for parts that
// keep neighbours together (particio_per_veins), without an MPI job:
//
//   build/bench/particions --xarxa FITXER [--parts 2,4,8] [--missatges M]
//                          [--limit L] [--llavor S] [--treballadors W]
// (one command line)
//
// The run is the one-process simulation (trameliquorvand/simula.h) with a
// hop recorder (registre_salts.h), once under protocol 1 and once under
// protocol 2, with the same messages; a hop crosses a partition when its two
// ends are in different parts. The partitions are made from the run's own
// adjacency lists, as each process of a spread run would make them. One line
// a partition, as a table: the share of the edges cut, of each protocol's
// hops that cross, the heaviest part's share of the load (degree plus one a
// node) and the seconds the partition took to make.
//
// With one worker (the default) the runs are a pure function of the
// options; with more, the recorder's atomic counters are shared by them all.
//
//   build/bench/particions --xarxa FITXER --renumera N --sortida FITXER2
//
// writes instead the same network with its nodes renumbered so that the N
// parts of particio_per_veins are consecutive ranges, in part order (each
// part's nodes in their old order): the degree blocks of the new file then
// come close to those parts, so bench/repartit_mpi can time a spread run
// under them with the run as it is.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/frases.h"
#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/xarxa.h"
#include "mpi/particio.h"
#include "trameliquorvand/generador.h"
#include "trameliquorvand/simula.h"
#include "tools/comu/nombres.h"

namespace {

namespace t = trameliquorvand;
namespace m = trameliquorvand_mpi;

struct opcions {
  std::string xarxa;
  std::vector<int> parts = {2, 4, 8};
  std::int32_t missatges = 2000;
  std::int64_t limit = 5000;
  std::uint64_t llavor = 1;
  unsigned treballadors = 1;
  int renumera = 0;  // 0: measure; else the parts to renumber by
  std::string sortida;
};

// The integer of argument `a` in lo..hi, or an error line.
std::optional<std::int64_t> enter_de(std::string_view nom, std::string_view a,
                                     std::int64_t lo, std::int64_t hi) {
  const auto v = comu::enter(a);
  if (v && *v >= lo && *v <= hi) return v;
  std::cerr << "particions: " << nom << ": "
            << base::frases::esperava(
                   "un enter de " + std::to_string(lo) + " a " + std::to_string(hi),
                   "\"" + std::string(a) + "\"")
            << '\n';
  return std::nullopt;
}

std::optional<opcions> llegeix(int argc, char** argv) {
  opcions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (i + 1 >= argc) {
      std::cerr << "particions: " << a << ": "
                << base::frases::esperava("un valor", base::frases::kFinalDeLEntrada)
                << '\n';
      return std::nullopt;
    }
    const std::string_view v = argv[++i];
    std::optional<std::int64_t> x;
    if (a == "--xarxa") {
      o.xarxa = v;
      continue;
    } else if (a == "--parts") {
      o.parts.clear();
      std::istringstream llista{std::string(v)};
      std::string tros;
      while (std::getline(llista, tros, ',')) {
        if (!(x = enter_de(a, tros, 1, 4096))) return std::nullopt;
        o.parts.push_back(static_cast<int>(*x));
      }
      continue;
    } else if (a == "--missatges") {
      if (!(x = enter_de(a, v, 0, INT32_MAX))) return std::nullopt;
      o.missatges = static_cast<std::int32_t>(*x);
    } else if (a == "--limit") {
      if (!(x = enter_de(a, v, 0, INT64_MAX))) return std::nullopt;
      o.limit = *x;
    } else if (a == "--llavor") {
      const auto s = comu::natural(v);
      if (!s) {
        std::cerr << "particions: --llavor: "
                  << base::frases::esperava("un natural de 64 bits",
                                            "\"" + std::string(v) + "\"")
                  << '\n';
        return std::nullopt;
      }
      o.llavor = *s;
    } else if (a == "--renumera") {
      if (!(x = enter_de(a, v, 1, 4096))) return std::nullopt;
      o.renumera = static_cast<int>(*x);
    } else if (a == "--sortida") {
      o.sortida = v;
    } else if (a == "--treballadors") {
      if (!(x = enter_de(a, v, 1, 1024))) return std::nullopt;
      o.treballadors = static_cast<unsigned>(*x);
    } else {
      std::cerr << "particions: "
                << base::frases::esperava(
                       "--xarxa, --parts, --missatges, --limit, --llavor, "
                       "--treballadors, --renumera o --sortida",
                       "\"" + std::string(a) + "\"")
                << '\n';
      return std::nullopt;
    }
  }
  if (o.xarxa.empty() || o.parts.empty()) {
    std::cerr << "particions: "
              << base::frases::esperava("--xarxa FITXER", "cap xarxa") << '\n';
    return std::nullopt;
  }
  if ((o.renumera > 0) != !o.sortida.empty()) {
    std::cerr << "particions: "
              << base::frases::esperava("--renumera N i --sortida FITXER junts",
                                        "nomes un dels dos")
              << '\n';
    return std::nullopt;
  }
  return o;
}

// One partition of the network, with what it comes to.
struct particio {
  int parts = 0;
  const char* nom = "";
  std::vector<std::int32_t> part;  // part[k - 1]: node k's
  m::mesura_particio mesura;
  double segons = 0;
};

// Makes the partitions from the first run's lists (again if the second
// run's file has another node count), keeps every agent in this process, and counts every hand-off and
// those whose ends are in different parts of each partition.
//
// Thread safety: comparteix and the run's steps on the driver's thread,
// before any agent (the counters are zeroed there); salt() from any agent at
// once, on the atomic counters, the partitions read-only by then.
class mesurador final : public t::repartiment, public t::registre_salts {
 public:
  explicit mesurador(std::vector<int> parts) : parts_(std::move(parts)) {}

  t::part_simulacio comparteix(const t::tt& matriu,
                               const t::parametres_simulacio&) override {
    // The file may have changed between the runs: its parts then go.
    if (matriu.num_nodes() != nodes_) fetes_.clear();
    if (fetes_.empty()) fes(matriu);
    nodes_ = matriu.num_nodes();
    salts_ = 0;
    creuen_ = std::vector<std::atomic<std::int64_t>>(fetes_.size());
    return {};
  }
  void comenca(t::estat_simulacio&) override {}
  void espera_fi(t::estat_simulacio&) override {}
  void acaba(t::estat_simulacio&) override {}

  void salt(const t::salt_registrat& s) override {
    if (s.lliurat || s.perdut) return;
    salts_.fetch_add(1, std::memory_order_relaxed);
    const auto de = static_cast<std::size_t>(s.de - 1);
    const auto a = static_cast<std::size_t>(s.a - 1);
    for (std::size_t i = 0; i < fetes_.size(); ++i)
      if (fetes_[i].part[de] != fetes_[i].part[a])
        creuen_[i].fetch_add(1, std::memory_order_relaxed);
  }

  const std::vector<particio>& fetes() const { return fetes_; }
  // The last run's hand-offs, and those that cross partition i.
  std::int64_t salts() const { return salts_; }
  std::int64_t creuen(std::size_t i) const { return creuen_[i]; }

 private:
  void fes(const t::tt& matriu) {
    for (int n : parts_) {
      for (int veins = 0; veins < 2; ++veins) {
        particio p;
        p.parts = n;
        p.nom = veins ? "veins" : "blocs";
        const auto abans = std::chrono::steady_clock::now();
        p.part = m::particio(matriu, n,
                             veins ? m::tipus_particio::veins
                                   : m::tipus_particio::blocs);
        p.segons = std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                 abans)
                       .count();
        p.mesura = m::mesura(matriu, p.part, n);
        fetes_.push_back(std::move(p));
      }
    }
  }

  std::vector<int> parts_;
  std::vector<particio> fetes_;
  std::int32_t nodes_ = -1;  // the network fetes_ were made for
  std::atomic<std::int64_t> salts_{0};
  std::vector<std::atomic<std::int64_t>> creuen_;
};

// The --renumera mode (above). Returns the exit status.
int renumera(const opcions& o) {
  llegir_fitxer::sistema_disc disc(".");
  llegir_fitxer::xarxa x;
  try {
    x = llegir_fitxer::llegeix_xarxa(disc, o.xarxa);
  } catch (const base::error_programa& e) {
    std::cerr << "particions: " << e.what() << '\n';
    return 1;
  }
  t::tt matriu(x.nodes);
  for (const llegir_fitxer::aresta& e : x.arestes)
    matriu.posa(e.u, e.v, 1), matriu.posa(e.v, e.u, 1);
  matriu.tanca();
  const std::vector<std::int32_t> part = m::particio_per_veins(matriu, o.renumera);
  // nou[k - 1]: node k's new number, by part and then by old number.
  std::vector<std::int32_t> primer(static_cast<std::size_t>(o.renumera) + 1, 0);
  for (std::int32_t p : part) ++primer[static_cast<std::size_t>(p) + 1];
  for (std::size_t r = 1; r < primer.size(); ++r) primer[r] += primer[r - 1];
  std::vector<std::int32_t> nou(part.size());
  for (std::size_t k = 0; k < part.size(); ++k)
    nou[k] = ++primer[static_cast<std::size_t>(part[k])];
  for (llegir_fitxer::aresta& e : x.arestes)
    e = {nou[static_cast<std::size_t>(e.u - 1)], nou[static_cast<std::size_t>(e.v - 1)]};
  std::ofstream f(o.sortida, std::ios::binary);
  llegir_fitxer::escriu_xarxa(f, x);
  f.close();
  if (!f) {
    std::cerr << "particions: " << base::frases::no_es_pot_escriure(o.sortida, "l'escriptura ha fallat")
              << '\n';
    return 1;
  }
  return 0;
}

std::string percent(std::int64_t part, std::int64_t tot) {
  if (tot == 0) return "-";
  std::ostringstream s;
  s << std::fixed << std::setprecision(1) << 100.0 * double(part) / double(tot)
    << " %";
  return s.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<opcions> o = llegeix(argc, argv);
  if (!o) return 2;
  if (o->renumera > 0) return renumera(*o);
  llegir_fitxer::sistema_disc fitxers(".");
  mesurador mes(o->parts);
  // [protocol - 1][partition]: the hops that cross; and each run's hops.
  std::vector<std::int64_t> creuen[2];
  std::int64_t salts[2] = {};
  for (std::int32_t protocol = 1; protocol <= 2; ++protocol) {
    t::parametres_simulacio p{.fitxers = fitxers, .xarxa = o->xarxa};
    p.protocol = protocol;
    p.num_missatges = o->missatges;
    p.llavor = o->llavor;
    p.treballadors = o->treballadors;
    p.limit_salts = o->limit;
    p.salts = &mes;
    p.repartit = &mes;
    const t::resum_execucio r = t::simula(p);
    if (r.resultat != t::resum_execucio::estat::ok) {
      std::cerr << "particions: " << r.motiu << '\n';
      return 1;
    }
    salts[protocol - 1] = mes.salts();
    for (std::size_t i = 0; i < mes.fetes().size(); ++i)
      creuen[protocol - 1].push_back(mes.creuen(i));
    std::cout << "protocol " << protocol << ": " << r.generats << " missatges, "
              << mes.salts() << " salts, " << r.perduts
              << " perduts al limit\n";
  }
  std::cout << "| parts | particio | arestes tallades | salts que creuen, p1 "
               "| salts que creuen, p2 | part mes carregada | segons |\n"
               "| ---: | --- | ---: | ---: | ---: | ---: | ---: |\n";
  for (std::size_t i = 0; i < mes.fetes().size(); ++i) {
    const particio& f = mes.fetes()[i];
    std::cout << "| " << f.parts << " | " << f.nom << " | "
              << percent(f.mesura.tallades, f.mesura.arestes) << " | "
              << percent(creuen[0][i], salts[0]) << " | "
              << percent(creuen[1][i], salts[1]) << " | "
              << percent(f.mesura.carrega_maxima, f.mesura.carrega_total) << " | "
              << std::fixed << std::setprecision(3) << f.segons << " |\n";
  }
  return 0;
}
