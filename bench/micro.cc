// Micro-benchmarks of the program's hot paths: hand-offs around a ring of
// agents on either executor, the random source under contention, the mailbox list, one
// delivery, one routing decision, starting an agent's thread, and the trip of
// a cache line between two processors.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <new>
#include <sstream>
#include <streambuf>
#include <thread>
#include <vector>

#include "base/sincronitzacio.h"
#include "bench/heap_viu.h"
#include "trameliquorvand/trameliquorvand.h"
#include "bench/linia.h"
#include "executor/executor.h"
#include "executor/fils.h"
#include "executor/piscina.h"
#include "llegir_fitxer/fitxers.h"
#include "random/random.h"
#include "tools/genera_xarxa_lib.h"
#include "trameliquorvand/agents.h"
#include "trameliquorvand/analisi.h"
#include "trameliquorvand/comptabilitat.h"
#include "trameliquorvand/consola.h"
#include "trameliquorvand/encaminament.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/missatge.h"
#include "trameliquorvand/node.h"

namespace {

using trameliquorvand::missatge;

// Standard output that only counts bytes.
class pica : public std::streambuf {
 public:
  std::int64_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += n;
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) ++bytes;
    return traits_type::not_eof(c);
  }
};

// What an estat_simulacio needs around it, with no agent in its directory.
struct context {
  explicit context(std::int32_t missatges, std::int32_t nodes,
                   std::int32_t protocol = 1)
      : sim(missatges, nodes, protocol, random, sortida) {}
  pica sink;
  std::ostream sortida{&sink};
  aleatori::generador random{1};
  trameliquorvand::estat_simulacio sim;
};

// A ring of N agents on an executor passing `en_vol` tokens around, each
// hand-off a sequentially consistent count and a desperta(), as a node's
// hand-off is. One iteration is one hand-off; with one token in flight every
// hand-off finds its receiver parked.
struct agent_anell final : execucio::agent {
  std::atomic<std::int64_t> fitxes{0};
  const std::atomic<bool>* fi = nullptr;
  bool te_feina() const override {
    return fitxes.load(std::memory_order_seq_cst) > 0 ||
           fi->load(std::memory_order_seq_cst);
  }
};

struct espera_fitxa {
  agent_anell& a;
  bool await_ready() const { return a.te_feina(); }
  void await_suspend(std::coroutine_handle<>) const noexcept {}
  void await_resume() const noexcept {}
};

execucio::cos cos_anell(std::vector<std::unique_ptr<agent_anell>>& ag,
                        std::size_t k, std::atomic<std::int64_t>& queden,
                        std::atomic<bool>& fi, execucio::executor& x) {
  for (;;) {
    co_await espera_fitxa{*ag[k]};
    if (fi.load(std::memory_order_seq_cst)) break;
    for (auto n = ag[k]->fitxes.exchange(0); n > 0; --n) {
      if (queden.fetch_sub(1) <= 1) {
        fi.store(true, std::memory_order_seq_cst);
        x.desperta_tots();
        break;
      }
      agent_anell& b = *ag[(k + 1) % ag.size()];
      b.fitxes.fetch_add(1, std::memory_order_seq_cst);
      x.desperta(b);
    }
  }
}

// Arguments: executor (0: the pool, 1: a thread per agent), agents, tokens.
void BM_Anell(benchmark::State& st) {
  const auto n = static_cast<std::size_t>(st.range(1));
  const auto en_vol = st.range(2);
  std::int64_t fets = 0;
  for (auto _ : st) {
    st.PauseTiming();
    std::unique_ptr<execucio::executor> x;
    if (st.range(0) == 0)
      x = std::make_unique<execucio::piscina>();
    else
      x = std::make_unique<execucio::executor_fils>(
          execucio::inicia_fil_pila_petita);
    std::vector<std::unique_ptr<agent_anell>> ag;
    std::atomic<bool> fi{false};
    constexpr std::int64_t kSalts = 100000;
    std::atomic<std::int64_t> queden{kSalts};
    for (std::size_t k = 0; k < n; ++k) {
      ag.push_back(std::make_unique<agent_anell>());
      ag.back()->fi = &fi;
    }
    for (std::size_t k = 0; k < n; ++k)
      x->inicia(*ag[k], cos_anell(ag, k, queden, fi, *x));
    x->executa([] {});
    st.ResumeTiming();
    x->executa([&] {
      ag[0]->fitxes.fetch_add(en_vol, std::memory_order_seq_cst);
      x->desperta(*ag[0]);
    });
    x->espera();
    fets += kSalts;
    st.PauseTiming();
    x.reset();
    st.ResumeTiming();
  }
  st.SetItemsProcessed(fets);
}
BENCHMARK(BM_Anell)
    ->ArgNames({"fils", "agents", "en_vol"})
    ->Args({0, 2, 1})->Args({1, 2, 1})
    ->Args({0, 64, 1})->Args({1, 64, 1})
    ->Args({0, 64, 16})->Args({1, 64, 16})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

// The heap an idle agent holds: 10,000 agents on a ring (two neighbours
// each) started on the pool and left idle after their start-up, less what
// the run's state holds without agents. Counters: bytes per agent in all,
// and beyond its mailbox's list block (allocated with the mailbox).
void BM_MemoriaAgentInactiu(benchmark::State& st) {
  constexpr std::int32_t kN = 10'000;
  trameliquorvand::tt matriu(kN);
  for (std::int32_t k = 1; k <= kN; ++k) {
    matriu.posa(k, k % kN + 1, 1);
    matriu.posa(k % kN + 1, k, 1);
  }
  matriu.tanca();
  double per_agent = 0, bloc = 0;
  for (auto _ : st) {
    context c(1, kN);
    long long abans = bench::heap_viu();
    {
      std::ostringstream avisos;
      const long long a0 = bench::heap_viu();
      trameliquorvand::llista_missatge buida(avisos);
      bloc = static_cast<double>(bench::heap_viu() - a0);
    }
    abans = bench::heap_viu();
    trameliquorvand::grup_agents g(c.sim, matriu, {});
    g.inicia();
    c.sim.espera_arrencades();
    per_agent = static_cast<double>(bench::heap_viu() - abans) / kN;
    c.sim.acaba();
    g.espera();
  }
  st.counters["bytes_per_agent"] = per_agent;
  st.counters["list_block"] = bloc;
  st.counters["beyond_list_block"] = per_agent - bloc;
}
BENCHMARK(BM_MemoriaAgentInactiu)->Iterations(1)->Unit(benchmark::kMillisecond);

// One generator shared by every thread, as in a run.
aleatori::generador g_random(1);

void BM_PositiveRandom(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(g_random.positive_random(6));
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PositiveRandom)->Threads(1)->Threads(2)->Threads(4)->Threads(8)
    ->Threads(15)->UseRealTime();

// The same through one tram per thread, as the agents draw.
void BM_PositiveRandomTram(benchmark::State& st) {
  aleatori::tram t(g_random);
  for (auto _ : st) benchmark::DoNotOptimize(t.positive_random(6));
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_PositiveRandomTram)->Threads(1)->Threads(2)->Threads(4)
    ->Threads(8)->Threads(15)->UseRealTime();

// A mailbox's cycle: one message in, then taken from the front.
void BM_LlistaUn(benchmark::State& st) {
  std::ostringstream avisos;
  trameliquorvand::llista_missatge l(avisos);
  missatge m, e;
  for (auto _ : st) {
    l.insertar(m);
    l.principi();
    l.consulta(e);
    l.esborrar();
    benchmark::DoNotOptimize(e);
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_LlistaUn);

// A burst of 64 messages in, then all taken from the front.
void BM_LlistaRafega(benchmark::State& st) {
  std::ostringstream avisos;
  trameliquorvand::llista_missatge l(avisos);
  missatge m, e;
  for (auto _ : st) {
    for (int i = 0; i < 64; ++i) l.insertar(m);
    for (int i = 0; i < 64; ++i) {
      l.principi();
      l.consulta(e);
      l.esborrar();
    }
    benchmark::DoNotOptimize(e);
  }
  st.SetItemsProcessed(st.iterations() * 64);
}
BENCHMARK(BM_LlistaRafega);

// One delivery: the delivery lock, the monitor's sequence and the trace line.
// From several threads at once, they contend for the delivery lock.
void BM_Lliura(benchmark::State& st) {
  // One run state for every thread and every repetition; far more messages
  // than can be delivered here, so no delivery is the last.
  static context c(INT32_MAX, 16);
  // As the run's: queued deliveries may be made after this thread's loop,
  // so each thread's queue outlives every repetition.
  static std::vector<trameliquorvand::lliuraments_pendents> pendents(16);
  missatge m;
  m.dist_max = 7;
  const std::int32_t id = static_cast<std::int32_t>(st.thread_index()) + 1;
  // Each thread counts in its own node's row, as an agent does.
  trameliquorvand::resultat& fila = c.sim.llista_resultats(id);
  for (auto _ : st)
    trameliquorvand::lliura(c.sim, id, m, fila, pendents[id - 1]);
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Lliura)->Threads(1)->Threads(4)->Threads(15)->UseRealTime();

// One routing decision at a node of a 6-regular network.
void BM_Encamina(benchmark::State& st) {
  const auto protocol = static_cast<std::int32_t>(st.range(0));
  const generador_xarxes::xarxa x =
      generador_xarxes::genera_regular(1000, 6, 1);
  trameliquorvand::tt m(x.nodes);
  for (auto [u, v] : x.arestes) {
    m.posa(u, v, 1);
    m.posa(v, u, 1);
  }
  m.tanca();
  const trameliquorvand::taules_node t =
      trameliquorvand::taules_per(protocol, 1, m);
  aleatori::generador gen(1);
  aleatori::tram g(gen);
  missatge e;
  e.font = 2;
  e.desti = 999;
  e.origen = true;
  for (auto _ : st) {
    auto d = trameliquorvand::encamina(protocol, t, e, g);
    benchmark::DoNotOptimize(d);
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Encamina)->ArgName("protocol")->Arg(1)->Arg(2);

// Starting and joining one thread that does nothing.
void BM_IniciaFil(benchmark::State& st) {
  for (auto _ : st) {
    execucio::fil f = trameliquorvand::inicia_fil_estandard([] {});
    f.join();
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_IniciaFil)->UseRealTime();

// The same with the agents' POSIX starter and its small stack.
void BM_IniciaFilPilaPetita(benchmark::State& st) {
  for (auto _ : st) {
    execucio::fil f = execucio::inicia_fil_pila_petita([] {});
    f.join();
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_IniciaFilPilaPetita)->UseRealTime();

// 10,000 threads alive at once, each parked until all exist, then joined:
// the start-up of the idle scenario's agents. Arg 0: std::thread (8 MiB
// default stacks); 1: inicia_fil_pila_petita.
void BM_IniciaMolts(benchmark::State& st) {
  const bool petita = st.range(0) == 1;
  struct sortida {
    base::mutex m;
    std::condition_variable cv;
    bool surt GUARDED_BY(m) = false;
  };
  for (auto _ : st) {
    sortida s;
    auto cos = [&s] {
      base::bloqueig l(s.m);
      l.espera(s.cv, [&]() REQUIRES(s.m) { return s.surt; });
    };
    std::vector<execucio::fil> fils;
    fils.reserve(10'000);
    for (int i = 0; i < 10'000; ++i)
      fils.push_back(petita ? execucio::inicia_fil_pila_petita(cos)
                            : execucio::fil(std::thread(cos)));
    {
      base::bloqueig l(s.m);
      s.surt = true;
    }
    s.cv.notify_all();
    for (auto& f : fils) f.join();
  }
  st.SetItemsProcessed(st.iterations() * 10'000);
}
BENCHMARK(BM_IniciaMolts)->ArgName("pila_petita")->Arg(0)->Arg(1)
    ->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

#if defined(__linux__)
// The floor under every hand-off that finds its receiver idle: N threads kept
// on one processor, each giving it away in turn. One item is one switch from
// a thread to another. The program's agents switch this way (a yield, or a
// park and a wake) at least once per batch of messages they handle.
void BM_CanviDeFil(benchmark::State& st) {
  const auto n = static_cast<int>(st.range(0));
  cpu_set_t u;
  CPU_ZERO(&u);
  CPU_SET(sched_getcpu(), &u);
  std::atomic<bool> surt{false};
  std::atomic<std::int64_t> canvis{0};
  std::vector<std::thread> fils;
  for (int i = 0; i < n - 1; ++i)
    fils.emplace_back([&] {
      pthread_setaffinity_np(pthread_self(), sizeof u, &u);
      std::int64_t c = 0;
      while (!surt.load(std::memory_order_relaxed)) {
        std::this_thread::yield();
        ++c;
      }
      canvis += c;
    });
  cpu_set_t abans;
  pthread_getaffinity_np(pthread_self(), sizeof abans, &abans);
  pthread_setaffinity_np(pthread_self(), sizeof u, &u);
  std::int64_t c = 0;
  for (auto _ : st) {
    std::this_thread::yield();
    ++c;
  }
  surt = true;
  for (auto& f : fils) f.join();
  pthread_setaffinity_np(pthread_self(), sizeof abans, &abans);
  st.SetItemsProcessed(c + canvis.load());
}
BENCHMARK(BM_CanviDeFil)->ArgName("fils")->Arg(2)->Arg(64)->UseRealTime();

// The floor under every hand-off between agents on two processors: one cache
// line passed back and forth between the first two processors this process
// may use (taskset's). A hand-off across processors costs at least two trips
// (the receiver's intake, then the copy of the message).
void BM_LiniaEntreProcessadors(benchmark::State& st) {
  const auto dos = bench::dos_processadors();
  if (!dos) {
    st.SkipWithError("cal poder fer servir dos processadors");
    return;
  }
  double ns = 0;
  for (auto _ : st) ns = bench::viatge_linia_ns(dos->first, dos->second, 10'000);
  st.counters["ns_per_viatge"] = ns;
}
BENCHMARK(BM_LiniaEntreProcessadors)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

// The printed matrix of a random 6-regular network, into /dev/null through
// a file stream with the program's 1 MiB block buffer (as main.cc sets up
// standard output when it is not a terminal): bytes of text per second.
void BM_EscriureMatriu(benchmark::State& st) {
  const generador_xarxes::xarxa x =
      generador_xarxes::genera_regular(static_cast<int>(st.range(0)), 6, 1);
  trameliquorvand::tt m(x.nodes);
  for (auto [u, v] : x.arestes) {
    m.posa(u, v, 1);
    m.posa(v, u, 1);
  }
  m.tanca();
  // Argument 1: into a file under the temporary folder instead, rewritten
  // from its start each time.
  const std::string cami =
      st.range(1) != 0
          ? (std::filesystem::temp_directory_path() /
             ("micro-matriu-" + std::to_string(getpid()) + ".txt"))
                .string()
          : std::string("/dev/null");
  static char bufer[1 << 20];
  for (auto _ : st) {
    std::ofstream sortida;
    sortida.rdbuf()->pubsetbuf(bufer, sizeof bufer);
    sortida.open(cami, std::ios::binary | std::ios::trunc);
    trameliquorvand::escriure_matriu(x.nodes, m, sortida);
  }
  if (st.range(1) != 0) std::filesystem::remove(cami);
  const auto n = static_cast<std::int64_t>(x.nodes);
  st.SetBytesProcessed(st.iterations() * n * (n * 11 + 1));
}
BENCHMARK(BM_EscriureMatriu)
    ->ArgNames({"nodes", "fitxer"})
    ->Args({2000, 0})
    ->Args({20'000, 0})
    ->Args({2000, 1})
    ->Args({8000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The check that every generated message can be delivered, before the first
// hand-off: Barabasi-Albert networks of `nodes` nodes joining `m` earlier
// ones, 100,000 messages drawn as the generator draws them.
void BM_Analisi(benchmark::State& st) {
  const auto nodes = static_cast<int>(st.range(0));
  const auto m = static_cast<int>(st.range(1));
  const auto protocol = static_cast<std::int32_t>(st.range(2));
  const generador_xarxes::xarxa x = generador_xarxes::genera_barabasi(nodes, m, 1);
  trameliquorvand::tt matriu(x.nodes);
  for (auto [u, v] : x.arestes) {
    matriu.posa(u, v, 1);
    matriu.posa(v, u, 1);
  }
  matriu.tanca();
  aleatori::generador g(1);
  std::vector<trameliquorvand::ruta_missatge> missatges(100'000);
  for (auto& r : missatges) {
    r.font = g.positive_random(x.nodes);
    r.desti = g.positive_random(x.nodes);
  }
  bool acceptat = false;
  for (auto _ : st) {
    acceptat = !trameliquorvand::busca_missatge_impossible(matriu, protocol,
                                                           missatges);
    benchmark::DoNotOptimize(acceptat);
  }
  st.counters["acceptat"] = acceptat;
}
BENCHMARK(BM_Analisi)
    ->ArgNames({"nodes", "m", "protocol"})
    ->Args({50'000, 3, 1})
    ->Args({50'000, 20, 2})
    ->Args({50'000, 80, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
