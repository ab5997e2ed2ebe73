// Scenario runner: whole runs of the program in-process, one scenario per
// child process (so that each peak memory is its own), and beside each the
// limit: the same routing decisions made by one thread with no hand-offs.
//
//   escenaris [--repeticions R] [--nomes NOM[,NOM...]] [--executors E[,E]]
//                                                  the table (E: piscina, fils)
//   escenaris --fill NOM real|limit [piscina|fils]  one measurement
//
// Every scenario runs on each executor asked for (both by default: the pool
// and one thread per agent), alternating with the limit, so that one run of
// the runner compares them on the same machine. p1-regular runs at least 10
// times, for the spread.
// The scenarios of 50,000 agents and more run only when named in --nomes.
//
// A run is the console program's work without its dialogue: the run API
// (simula), then the report and resultats.txt. The console goes into a
// streambuf that only counts bytes (or, for the matrix scenario, into a file
// with the program's 1 MiB block buffer), the network and resultats.txt in
// llegir_fitxer::sistema_memoria (on disk for the matrix scenario). Hops are
// the run's own count of hand-offs. The largest networks' scenarios are
// instead two whole programs, genera_xarxa writing the network to a file in
// TMPDIR and experimenta running it, each timed as a process.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/heap_viu.h"
#include "bench/linia.h"
#include "llegir_fitxer/fitxers.h"
#include "tools/genera_xarxa_lib.h"
#include "random/random.h"
#include "trameliquorvand/encaminament.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/missatge.h"
#include "llegir_fitxer/xarxa.h"
#include "trameliquorvand/informe.h"
#include "trameliquorvand/simula.h"

namespace {

namespace gx = generador_xarxes;

using rellotge = std::chrono::steady_clock;

double segons(rellotge::time_point a, rellotge::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// User and system time together, in seconds.
double cpu_de(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double cpu_segons() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return cpu_de(u);
}

long pic_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

struct escenari {
  const char* nom;
  const char* descripcio;
  std::int32_t missatges;
  std::int32_t protocol;
  std::function<gx::xarxa()> xarxa;
  bool a_disc = false;  // console to a file, files in a folder
  // Run only when named in --nomes, and then on the pool (--executors
  // piscina): a thread per agent cannot start that many agents (the system
  // caps its threads well below 100,000).
  bool a_peticio = false;
  // The run API's hop limit (parametres_simulacio::limit_salts); 0: none.
  // The limit stops its walks at the same count.
  std::int64_t limit_salts = 0;
  // Not null: the scenario is two whole processes instead, genera_xarxa
  // with these arguments writing the network to a file, then experimenta
  // on it (one run, one worker), each timed as a process (per_processos).
  const char* genera = nullptr;
};

// Barabasi-Albert with m = 80: under protocol 2 a message leaves the hubs
// only by random hops, so it must meet its destination's neighbours near
// them; for m up to 12 the program refuses these runs (a message could circle
// forever), m = 20 and 30 run but take 25 and 15 M hops for 100,000
// messages, m = 80 takes 5 M and every message of the runs below is
// accepted.
const std::vector<escenari>& escenaris() {
  static const std::vector<escenari> e = {
      {"p1-regular", "protocol 1, random 6-regular, 1000 nodes", 10'000, 1,
       [] { return gx::genera_regular(1000, 6, 1); }},
      {"p1-solitari", "as p1-regular with 1 message", 1, 1,
       [] { return gx::genera_regular(1000, 6, 1); }},
      {"p1-escas", "as p1-regular with 15 messages", 15, 1,
       [] { return gx::genera_regular(1000, 6, 1); }},
      {"p2-barabasi", "protocol 2, Barabasi-Albert m=80, 5000 nodes", 100'000,
       2, [] { return gx::genera_barabasi(5000, 80, 1); }},
      {"p2-barabasi-25k", "as p2-barabasi with 25,000 messages", 25'000, 2,
       [] { return gx::genera_barabasi(5000, 80, 1); }},
      {"p2-barabasi-50k", "as p2-barabasi with 50,000 messages", 50'000, 2,
       [] { return gx::genera_barabasi(5000, 80, 1); }},
      {"inactius", "protocol 2, Barabasi-Albert m=80, 10000 nodes, 10 messages",
       10, 2, [] { return gx::genera_barabasi(10'000, 80, 1); }},
      {"un-node", "protocol 1, one node, 1,000,000 messages", 1'000'000, 1,
       [] { return gx::xarxa{1, {}}; }},
      {"matriu-2000",
       "protocol 1, random 6-regular, 2000 nodes, 100 messages, to disk", 100,
       1, [] { return gx::genera_regular(2000, 6, 1); }, true},
      {"un-node-10M", "protocol 1, one node, 10,000,000 messages", 10'000'000,
       1, [] { return gx::xarxa{1, {}}; }},
      {"estrella-1M", "protocol 2, star of 1000 nodes, 1,000,000 messages",
       1'000'000, 2, [] { return gx::genera_estrella(1000, 1); }},
      {"estrella-10M", "protocol 2, star of 1000 nodes, 10,000,000 messages",
       10'000'000, 2, [] { return gx::genera_estrella(1000, 1); }},
      {"gran-barabasi",
       "protocol 1, Barabasi-Albert m=3, 100,000 nodes, 100 messages", 100, 1,
       [] { return gx::genera_barabasi(100'000, 3, 1); }, false, true},
      {"p2-barabasi-50000",
       "protocol 2, Barabasi-Albert m=80, 50,000 nodes, 100,000 messages",
       100'000, 2, [] { return gx::genera_barabasi(50'000, 80, 1); }, false,
       true},
      // Barabasi-Albert networks: a few messages whose walks stop at 10^6
      // hops each. The 10^6-node one generated in-process, beside the
      // limit; the larger ones written by genera_xarxa to a file (in
      // TMPDIR: 630 MB and 7.1 GB) and run by experimenta, each program a
      // process of its own, so that each peak is the program's alone.
      {"barabasi-1M",
       "protocol 1, Barabasi-Albert m=3, 1,000,000 nodes, 4 messages, "
       "hop limit 10^6",
       4, 1, [] { return gx::genera_barabasi(1'000'000, 3, 1); }, false,
       true, 1'000'000},
      {"barabasi-10M",
       "protocol 1, Barabasi-Albert m=3, 10,000,000 nodes, 4 messages, "
       "hop limit 10^6",
       4, 1, nullptr, false, true, 1'000'000, "barabasi 10000000 3"},
      {"barabasi-100M",
       "protocol 1, Barabasi-Albert m=3, 100,000,000 nodes, 4 messages, "
       "hop limit 10^6",
       4, 1, nullptr, false, true, 1'000'000, "barabasi 100000000 3"},
      // The same network with enough walks at once to keep every worker
      // busy: about 10^7 hops, nearly all messages stopped at the limit.
      // The network no longer fits the caches, so a hop is a few misses
      // (the receiver's agent, its frame, its row) and the parallel run is
      // bounded by how many of them the workers keep in flight.
      {"barabasi-1M-100k",
       "protocol 1, Barabasi-Albert m=3, 1,000,000 nodes, 100,000 messages, "
       "hop limit 100",
       100'000, 1, [] { return gx::genera_barabasi(1'000'000, 3, 1); }, false,
       true, 100},
  };
  return e;
}

const escenari* busca(const std::string& nom) {
  for (const auto& e : escenaris())
    if (nom == e.nom) return &e;
  return nullptr;
}

// Unbuffered, so that each write of the program arrives whole: it counts the
// bytes, notes when the report's landmarks pass, and optionally forwards to
// another buffer.
class pica : public std::streambuf {
 public:
  explicit pica(std::streambuf* desti = nullptr) : desti_(desti) {}
  std::int64_t bytes = 0;
  rellotge::time_point t_matriu{}, t_fi_matriu{}, t_generador{},
      t_primer_lliurament{}, t_informe{};
  double cpu_fi_matriu = 0, cpu_generador = 0, cpu_primer = 0, cpu_informe = 0;
  long long heap_fi_matriu = 0, heap_primer = 0;
  std::vector<rellotge::time_point> lliuraments;  // each trace line's time

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    bytes += n;
    if (desti_ != nullptr) desti_->sputn(s, n);
    const bool a_la_matriu =
        t_matriu != rellotge::time_point{} && t_generador == rellotge::time_point{};
    if (n < 4096) {
      const std::string_view v(s, static_cast<std::size_t>(n));
      if (t_matriu == rellotge::time_point{} &&
          v.find("LA MATRIU DE ADJACENCIA") != v.npos) {
        t_matriu = rellotge::now();
        return n;
      }
      if (t_generador == rellotge::time_point{} &&
          v.find("GENERADOR DE MISSATGES") != v.npos) {
        t_generador = rellotge::now();
        cpu_generador = cpu_segons();
        return n;
      }
      if (v.starts_with("REP UN MISSATGE")) {
        const auto ara = rellotge::now();
        lliuraments.push_back(ara);
        if (t_primer_lliurament == rellotge::time_point{}) {
          t_primer_lliurament = ara;
          cpu_primer = cpu_segons();
          heap_primer = bench::heap_viu();
        }
        return n;
      }
      if (t_informe == rellotge::time_point{} &&
          v.find("RESULTATS DE LA SIMULACIO") != v.npos) {
        t_informe = rellotge::now();
        cpu_informe = cpu_segons();
        return n;
      }
    }
    if (a_la_matriu) {
      t_fi_matriu = rellotge::now();
      cpu_fi_matriu = cpu_segons();
      heap_fi_matriu = bench::heap_viu();
    }
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof()))
      return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
  }
  int sync() override { return desti_ != nullptr ? desti_->pubsync() : 0; }

 private:
  std::streambuf* desti_;
};

constexpr std::uint64_t kLlavor = 1;

int fill_real(const escenari& e, trameliquorvand::tipus_executor executor) {
  const gx::xarxa x = e.xarxa();
  std::unique_ptr<llegir_fitxer::sistema_fitxers> fitxers;
  std::filesystem::path carpeta;
  std::ofstream consola;
  static char bufer[1 << 20];  // as main.cc does when stdout is no terminal
  if (e.a_disc) {
    carpeta = std::filesystem::temp_directory_path() /
              ("escenaris-" + std::to_string(getpid()));
    std::filesystem::create_directories(carpeta);
    std::ofstream(carpeta / "x.net") << llegir_fitxer::text_xarxa(x);
    consola.rdbuf()->pubsetbuf(bufer, sizeof bufer);
    consola.open(carpeta / "consola.txt", std::ios::binary);
    fitxers = std::make_unique<llegir_fitxer::sistema_disc>(carpeta);
  } else {
    auto m = std::make_unique<llegir_fitxer::sistema_memoria>();
    m->posa("x.net", llegir_fitxer::text_xarxa(x));
    fitxers = std::move(m);
  }
  pica sink(e.a_disc ? consola.rdbuf() : nullptr);
  std::ostream out(&sink);

  // The console program's work without its dialogue: the run, then the
  // report (its key waits take no time) and the results file.
  const double cpu0 = cpu_segons();
  const auto t0 = rellotge::now();
  trameliquorvand::parametres_simulacio p{.fitxers = *fitxers,
                                          .xarxa = "x.net",
                                          .protocol = e.protocol,
                                          .num_missatges = e.missatges,
                                          .llavor = kLlavor};
  p.limit_salts = e.limit_salts;
  p.executor = executor;
  p.consola = &out;
  const trameliquorvand::resum_execucio r = trameliquorvand::simula(p);
  std::optional<std::string> error;
  if (r.resultat != trameliquorvand::resum_execucio::estat::ok) {
    error = r.motiu;
  } else if (r.node_darrer != 0) {
    trameliquorvand::escriu_informe(r, e.protocol, out, {});
    error = trameliquorvand::crear_fitxer(r.nodes, *fitxers);
  }
  out.flush();
  const auto t1 = rellotge::now();
  const double cpu1 = cpu_segons();
  auto t_fitxer_inici = rellotge::now();
  double consola_tanca = 0;
  if (e.a_disc) {
    consola.close();  // the last block
    consola_tanca = segons(t_fitxer_inici, rellotge::now());
    std::filesystem::remove_all(carpeta);
  }
  if (error) {
    std::cerr << e.nom << ": " << *error << "\n";
    return 1;
  }
  std::int64_t s_origen = 0, s_desti = 0, passos = 0;
  for (const trameliquorvand::resultat& f : r.nodes) {
    s_origen += f.mis_origen;
    s_desti += f.mis_desti;
    passos += f.mis_intermediari;
  }
  const std::int64_t files = static_cast<std::int64_t>(r.nodes.size());
  // Every hand-off raises its message's hop count, but the outcome adds up
  // only the delivered messages' counts. Under protocol 1 every hand-off is
  // counted as a pass, so the rows give the lost messages' hops too (under a
  // hop limit nearly all of them).
  const std::int64_t hops = e.protocol == 1 ? passos : r.salts;
  if (files != x.nodes || s_origen != e.missatges ||
      s_desti + r.perduts != e.missatges) {
    std::cerr << e.nom << ": the rows do not add up (rows " << files
              << ", origins " << s_origen << ", deliveries " << s_desti
              << ")\n";
    return 1;
  }
  auto o = [](rellotge::time_point a, rellotge::time_point b) {
    return (a == rellotge::time_point{} || b == rellotge::time_point{})
               ? 0.0
               : segons(a, b);
  };
  // Seconds from the first delivery until a share q of them were made.
  auto quantil = [&sink](double q) {
    const auto& l = sink.lliuraments;
    if (l.empty()) return 0.0;
    const auto k = static_cast<std::size_t>(q * static_cast<double>(l.size() - 1));
    return segons(l.front(), l[k]);
  };
  std::printf(
      "wall=%.6f cpu=%.6f matriu=%.6f arrencada=%.6f generacio=%.6f "
      "encaminament=%.6f final=%.6f agents_wall=%.6f agents_cpu=%.6f "
      "tanca_consola=%.6f fins_informe_wall=%.6f fins_informe_cpu=%.6f "
      "generacio_cpu=%.6f fins_50=%.6f fins_90=%.6f fins_99=%.6f "
      "hops=%lld bytes=%lld pic_kib=%ld heap_agent=%.1f\n",
      segons(t0, t1), cpu1 - cpu0, o(sink.t_matriu, sink.t_fi_matriu),
      o(sink.t_fi_matriu, sink.t_generador),
      o(sink.t_generador, sink.t_primer_lliurament),
      o(sink.t_primer_lliurament, sink.t_informe), o(sink.t_informe, t1),
      o(sink.t_fi_matriu, t1), cpu1 - sink.cpu_fi_matriu, consola_tanca,
      o(sink.t_generador, sink.t_informe), sink.cpu_informe - sink.cpu_generador,
      sink.cpu_primer - sink.cpu_generador, quantil(0.5), quantil(0.9),
      quantil(0.99),
      static_cast<long long>(hops), static_cast<long long>(sink.bytes),
      pic_kib(),
      static_cast<double>(sink.heap_primer - sink.heap_fi_matriu) / x.nodes);
  return 0;
}

int fill_limit(const escenari& e) {
  namespace t = trameliquorvand;
  const gx::xarxa x = e.xarxa();
  t::tt m(x.nodes);
  for (auto [u, v] : x.arestes) {
    m.posa(u, v, 1);
    m.posa(v, u, 1);
  }
  m.tanca();
  const auto t0 = rellotge::now();
  std::vector<t::taules_node> taules(static_cast<std::size_t>(x.nodes) + 1);
  for (std::int32_t k = 1; k <= x.nodes; ++k)
    taules[static_cast<std::size_t>(k)] = t::taules_per(e.protocol, k, m);
  const auto t1 = rellotge::now();
  // The same draws as the program: sources and destinations first, then
  // the routing draws from the same stream.
  aleatori::generador random(kLlavor);
  std::vector<t::missatge> msgs(static_cast<std::size_t>(e.missatges));
  for (auto& mis : msgs) {
    mis.font = random.positive_random(x.nodes);
    mis.desti = random.positive_random(x.nodes);
  }
  const auto t2 = rellotge::now();
  // The routing draws come through a tram, as each agent's do.
  aleatori::tram draws(random);
  std::int64_t hops = 0;
  for (t::missatge& mis : msgs) {
    std::int32_t n = mis.font;
    for (;;) {
      // Lost at the hop limit, as the program drops it.
      if (e.limit_salts > 0 && mis.dist_max >= e.limit_salts && n != mis.desti)
        break;
      const t::decisio d =
          t::encamina(e.protocol, taules[static_cast<std::size_t>(n)], mis, draws);
      if (d.que == t::decisio::accio::lliura) break;
      if (d.que == t::decisio::accio::encallat) {
        std::cerr << e.nom << ": a message is stuck\n";
        return 1;
      }
      ++hops;
      n = d.seguent;
    }
  }
  const auto t3 = rellotge::now();
  std::printf("limit=%.6f limit_hops=%lld limit_taules=%.6f\n", segons(t2, t3),
              static_cast<long long>(hops), segons(t0, t1));
  return 0;
}

std::map<std::string, double> llegeix_fill(const std::string& exe,
                                           const std::string& nom,
                                           const std::string& mode) {
  const std::string ordre = "'" + exe + "' --fill " + nom + " " + mode;
  std::map<std::string, double> v;
  FILE* p = popen(ordre.c_str(), "r");
  if (p == nullptr) return v;
  std::string text;
  char b[4096];
  while (std::fgets(b, sizeof b, p) != nullptr) text += b;
  if (pclose(p) != 0) return {};
  std::istringstream s(text);
  std::string camp;
  while (s >> camp) {
    const auto eq = camp.find('=');
    if (eq != camp.npos) v[camp.substr(0, eq)] = std::stod(camp.substr(eq + 1));
  }
  return v;
}

double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int cores_disponibles() {
  cpu_set_t s;
  CPU_ZERO(&s);
  if (sched_getaffinity(0, sizeof s, &s) != 0) return 0;
  return CPU_COUNT(&s);
}

std::string fmt(const char* f, double x) {
  char b[64];
  std::snprintf(b, sizeof b, f, x);
  return b;
}

// A program's whole process: its exit status (-1: not started or killed),
// wall and CPU time, and peak resident memory.
struct proces {
  int estat = -1;
  double wall = 0, cpu = 0;
  long pic_kib = 0;
};

// Runs `args` (args[0] a path) with its standard output to `sortida` and
// waits for it.
proces executa_proces(const std::vector<std::string>& args,
                      const std::string& sortida) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t accions;
  posix_spawn_file_actions_init(&accions);
  posix_spawn_file_actions_addopen(&accions, STDOUT_FILENO, sortida.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  proces r;
  const auto t0 = rellotge::now();
  pid_t pid = 0;
  const int e = posix_spawn(&pid, argv[0], &accions, nullptr, argv.data(),
                            environ);
  posix_spawn_file_actions_destroy(&accions);
  if (e != 0) return r;
  int estat = 0;
  rusage u{};
  if (wait4(pid, &estat, 0, &u) != pid) return r;
  r.wall = segons(t0, rellotge::now());
  r.cpu = cpu_de(u);
  r.pic_kib = u.ru_maxrss;
  r.estat = WIFEXITED(estat) ? WEXITSTATUS(estat) : -1;
  return r;
}

// The scenarios run as genera_xarxa and experimenta (escenari::genera),
// found beside this runner's folder, once each: their own table.
int per_processos(const std::vector<const escenari*>& es, const char* exe) {
  const std::filesystem::path arrel =
      std::filesystem::path(exe).parent_path().parent_path();
  std::cout << "\n| scenario | file MB | genera_xarxa wall s | its peak MiB "
               "| experimenta wall s | CPU s | peak MiB | bytes a node | "
               "status |\n| --- | ---: | ---: | ---: | ---: | ---: | ---: | "
               "---: | ---: |\n";
  for (const escenari* e : es) {
    const std::filesystem::path carpeta =
        std::filesystem::temp_directory_path() /
        ("escenaris-" + std::to_string(getpid()));
    std::filesystem::create_directories(carpeta);
    const std::string xarxa = (carpeta / "x.net").string();
    // genera_xarxa FAMILIA NODES ...: g[2] is the node count.
    std::vector<std::string> g = {(arrel / "genera_xarxa").string()};
    std::istringstream a(e->genera);
    for (std::string w; a >> w;) g.push_back(w);
    const double nodes = std::stod(g.at(2));
    g.insert(g.end(), {"-o", xarxa});
    const proces pg = executa_proces(g, "/dev/null");
    std::error_code ec;
    const auto mida = std::filesystem::file_size(xarxa, ec);
    proces px;
    if (pg.estat == 0)
      px = executa_proces(
          {(arrel / "experimenta").string(), "--protocol",
           std::to_string(e->protocol), "--missatges",
           std::to_string(e->missatges), "--repeticions", "1", "--fils", "1",
           "--limit-salts", std::to_string(e->limit_salts), xarxa},
          (carpeta / "experimenta.txt").string());
    std::filesystem::remove_all(carpeta, ec);
    std::cout << "| " << e->nom << " | " << fmt("%.0f", double(mida) / 1e6)
              << " | " << fmt("%.1f", pg.wall) << " | "
              << fmt("%.0f", double(pg.pic_kib) / 1024) << " | "
              << fmt("%.1f", px.wall) << " | " << fmt("%.1f", px.cpu) << " | "
              << fmt("%.0f", double(px.pic_kib) / 1024) << " | "
              << fmt("%.0f", double(px.pic_kib) * 1024 / nodes) << " | "
              << (pg.estat != 0 ? "genera_xarxa " + std::to_string(pg.estat)
                                : std::to_string(px.estat))
              << " |\n";
  }
  return 0;
}

int taula(int repeticions, const std::vector<std::string>& noms,
          const std::vector<std::string>& executors) {
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 1;
  exe[n] = '\0';
  std::cout << "cores available: " << cores_disponibles()
            << ", repetitions: " << repeticions
            << " (medians; p1-regular at least 10), networks from "
               "tools/genera_xarxa_lib\n";
  // Read the figures of two or more processors against this: every hand-off
  // between processors pays the trip at least twice, and on a virtual
  // machine it changes as the host moves the processors.
  const auto dos = bench::dos_processadors();
  auto viatge = [&dos] {
    return dos ? fmt("%.0f ns", bench::viatge_linia_ns(dos->first, dos->second))
               : std::string("-");
  };
  std::cout << "a cache line's trip between processors "
            << (dos ? std::to_string(dos->first) + " and " +
                          std::to_string(dos->second)
                    : std::string("(one processor)"))
            << ": " << viatge() << " one way\n\n";
  std::cout << "| scenario | executor | nodes | messages | protocol | hops | wall s "
               "| CPU s | routing s | hops/s | peak MiB | limit hops/s | ratio |\n"
               "| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: "
               "| ---: | ---: | ---: |\n";
  std::ostringstream detall;
  std::vector<const escenari*> processos;
  for (const auto& nom : noms) {
    const escenari* e = busca(nom);
    if (e == nullptr) {
      std::cerr << "no scenario " << nom << "\n";
      return 1;
    }
    if (e->genera != nullptr) {
      processos.push_back(e);
      continue;
    }
    const int reps = nom == "p1-regular" ? std::max(repeticions, 10) : repeticions;
    std::map<std::string, std::map<std::string, std::vector<double>>> r;
    std::map<std::string, std::vector<double>> l;
    std::map<std::string, int> fallits;
    // Alternating: the limit, then each executor, then again.
    for (int k = 0; k < reps; ++k) {
      auto b = llegeix_fill(exe, nom, "limit");
      if (b.empty()) {
        std::cerr << nom << ": a child failed\n";
        return 1;
      }
      for (auto& [c, v] : b) l[c].push_back(v);
      for (const auto& x : executors) {
        auto a = llegeix_fill(exe, nom, "real " + x);
        if (a.empty()) {
          // Its own line on stderr says why; the other rows still count.
          std::cerr << nom << " (" << x << "): a child failed\n";
          ++fallits[x];
          continue;
        }
        for (auto& [c, v] : a) r[x][c].push_back(v);
      }
    }
    auto M = [](std::map<std::string, std::vector<double>>& m, const char* c) {
      return mediana(m[c]);
    };
    std::vector<double> ls;
    for (std::size_t k = 0; k < l["limit"].size(); ++k)
      if (l["limit"][k] > 0) ls.push_back(l["limit_hops"][k] / l["limit"][k]);
    const double lim = M(l, "limit"), lhops = M(l, "limit_hops");
    const double lhps = mediana(ls);
    const auto xa = e->xarxa();
    for (const auto& x : executors) {
      if (r[x].empty()) {
        std::cout << "| " << nom << " | " << x << " | every run failed |"
                  << std::endl;
        continue;
      }
      auto& rx = r[x];
      const double hops = M(rx, "hops"), enc = M(rx, "encaminament");
      // Rates: each repetition's own hops over its own time, then the median.
      std::vector<double> hs;
      for (std::size_t k = 0; k < rx["hops"].size(); ++k)
        if (rx["encaminament"][k] > 0)
          hs.push_back(rx["hops"][k] / rx["encaminament"][k]);
      const double hps = mediana(hs);
      std::cout << "| " << nom << " | " << x << " | " << xa.nodes << " | "
                << e->missatges << " | " << e->protocol << " | "
                << fmt("%.0f", hops) << " | " << fmt("%.3f", M(rx, "wall"))
                << " | " << fmt("%.3f", M(rx, "cpu")) << " | "
                << fmt("%.4f", enc) << " | "
                << (hops > 0 ? fmt("%.3g", hps) : std::string("-")) << " | "
                << fmt("%.0f", M(rx, "pic_kib") / 1024) << " | "
                << (lhops > 0 ? fmt("%.3g", lhps) : std::string("-")) << " | "
                << (hops > 0 && lhops > 0 ? fmt("%.2f", lhps / hps)
                                          : std::string("-"))
                << " |" << std::endl;
      std::string dispersio;
      if (hs.size() > 1) {
        const auto [mn, mx] = std::minmax_element(hs.begin(), hs.end());
        dispersio = "; hops/s over " + std::to_string(hs.size()) +
                    " runs: slowest " + fmt("%.3g", *mn) + ", median " +
                    fmt("%.3g", hps) + ", fastest " + fmt("%.3g", *mx) +
                    " (median/slowest " + fmt("%.2f", hps / *mn) + ")";
      }
      // Sparse runs: their only deliveries come at the end, so the cost of a
      // hop is taken from the generator's line to the first delivery.
      const double gen = M(rx, "generacio");
      detall << "- " << nom << " on " << x << " (" << e->descripcio
             << "): matrix output " << fmt("%.3f", M(rx, "matriu"))
             << " s, agent start " << fmt("%.3f", M(rx, "arrencada"))
             << " s, generation and analysis " << fmt("%.4f", gen)
             << " s (CPU " << fmt("%.3f", M(rx, "generacio_cpu"))
             << " s), routing " << fmt("%.4f", enc)
             << " s (half the deliveries made after "
             << fmt("%.3f", M(rx, "fins_50")) << " s, 90 % after "
             << fmt("%.3f", M(rx, "fins_90")) << " s, 99 % after "
             << fmt("%.3f", M(rx, "fins_99")) << " s), report and end "
             << fmt("%.3f", M(rx, "final")) << " s; from the matrix's end: wall "
             << fmt("%.4f", M(rx, "agents_wall")) << " s, CPU "
             << fmt("%.4f", M(rx, "agents_cpu"))
             << " s; generation to summary: wall "
             << fmt("%.4f", M(rx, "fins_informe_wall")) << " s, CPU "
             << fmt("%.4f", M(rx, "fins_informe_cpu")) << " s; "
             << (hops > 0 && e->missatges <= 15
                     ? fmt("%.3f", gen / hops * 1e6) +
                           " us a hop (generation to first delivery); "
                     : std::string())
             << "heap per agent at the first delivery "
             << fmt("%.0f", M(rx, "heap_agent")) << " B; output "
             << fmt("%.0f", M(rx, "bytes")) << " bytes"
             << (e->a_disc ? "; last console block " +
                                 fmt("%.4f", M(rx, "tanca_consola")) + " s"
                           : std::string())
             << dispersio
             << (fallits[x] > 0
                     ? "; " + std::to_string(fallits[x]) + " runs failed"
                     : std::string())
             << "\n";
    }
    detall << "- " << nom << " limit: " << fmt("%.0f", lhops) << " hops in "
           << fmt("%.4f", lim) << " s (node tables "
           << fmt("%.4f", M(l, "limit_taules")) << " s)\n";
  }
  std::cout << "\n" << detall.str();
  std::cout << "- the cache line's trip between processors after the table: "
            << viatge() << " one way\n";
  return processos.empty() ? 0 : per_processos(processos, exe);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if ((a.size() == 3 || a.size() == 4) && a[0] == "--fill") {
    const escenari* e = busca(a[1]);
    if (e == nullptr || e->genera != nullptr) return 2;
    if (a[2] == "limit") return fill_limit(*e);
    return fill_real(*e, a.size() == 4 && a[3] == "fils"
                             ? trameliquorvand::tipus_executor::fil_per_agent
                             : trameliquorvand::tipus_executor::piscina);
  }
  int repeticions = 5;
  std::vector<std::string> noms, executors = {"piscina", "fils"};
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--repeticions" && i + 1 < a.size()) {
      repeticions = std::max(1, std::atoi(a[++i].c_str()));
    } else if (a[i] == "--nomes" && i + 1 < a.size()) {
      std::istringstream s(a[++i]);
      std::string nom;
      while (std::getline(s, nom, ',')) noms.push_back(nom);
    } else if (a[i] == "--executors" && i + 1 < a.size()) {
      executors.clear();
      std::istringstream s(a[++i]);
      std::string x;
      while (std::getline(s, x, ',')) {
        if (x != "piscina" && x != "fils") {
          std::cerr << "no executor " << x << " (piscina, fils)\n";
          return 2;
        }
        executors.push_back(x);
      }
    } else {
      std::cerr << "usage: escenaris [--repeticions R] [--nomes NOM,...] "
                   "[--executors piscina,fils]\n";
      return 2;
    }
  }
  if (noms.empty())
    for (const auto& e : escenaris())
      if (!e.a_peticio) noms.emplace_back(e.nom);
  return taula(repeticions, noms, executors);
}
