// Whole sessions of the console program with the run spread over this job's
// processes (run under mpirun with 2 and 4 ranks, over shared memory and over
// TCP), each held to a one-process session of the same seed and input and to
// the independent checks of fuzz/comprovacio.h: every message delivered
// exactly once, the table's sums, ranks and degrees, the mean over the
// deliveries, the texts. Rank 0 runs the sessions and the checks; the other
// processes take part in each run (executa_secundari) until rank 0 says there
// is no other.
//
// The cases are a table, each run under both partitions (particio.h), the
// degree blocks with seed 1 and the neighbour-keeping parts with seed 2:
// networks whose edges fall within parts and across them, a hub with its
// leaves elsewhere, fewer nodes than
// processes, no messages, a refused run, a network file rank 0 cannot open,
// and a run under a hop limit (through the run API: the console program has
// no limit).
#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/comprovacio.h"
#include "llegir_fitxer/fitxers.h"
#include "mpi/difusio.h"
#include "mpi/entorn.h"
#include "mpi/repartit.h"
#include "tools/genera_xarxa_lib.h"
#include "trameliquorvand/prova/execucio.h"
#include "trameliquorvand/simula.h"

namespace {

namespace t = trameliquorvand;
namespace m = trameliquorvand_mpi;
namespace gx = generador_xarxes;

constexpr unsigned kTreballadors = 2;

struct cas {
  const char* nom;
  llegir_fitxer::xarxa x;
  std::int32_t missatges;
  std::int32_t protocol;
  // The routes are fixed by the network (a star under the highest-rank
  // rule): the whole text, sorted, and resultats.txt are the one-process
  // run's.
  bool rutes_fixes = false;
  // The network file cannot be opened (rank 0's one error line).
  bool no_s_obre = false;
};

std::vector<cas> casos() {
  return {
      {"regular-p1", gx::genera_regular(60, 4, 3), 400, 1},
      {"barabasi-p2", gx::genera_barabasi(300, 2, 5), 500, 2},
      {"barabasi-p1", gx::genera_barabasi(300, 2, 6), 200, 1},
      {"estrella-p2", gx::genera_estrella(40, 1), 300, 2, true},
      {"anell-p2", gx::genera_anell(50), 150, 2},
      {"un-node", llegir_fitxer::xarxa{1, {}}, 7, 1},
      {"sense-missatges", gx::genera_regular(20, 4, 1), 0, 1},
      // Two components: some message has no path, so the run is refused.
      {"refusada", llegir_fitxer::xarxa{6, {{1, 2}, {2, 3}, {4, 5}, {5, 6}}},
       40, 1},
      {"no-s-obre", gx::genera_anell(10), 10, 1, false, true},
  };
}

std::string sense_traces(const std::string& text, std::vector<std::string>* traces) {
  std::istringstream in(text);
  std::string linia;
  std::string resta;
  while (std::getline(in, linia)) {
    if (linia.rfind(t::kTraca, 0) == 0) {
      if (traces) traces->push_back(linia);
      continue;
    }
    resta += linia;
    resta += '\n';
  }
  return resta;
}

// The text up to the first trace line (or the whole text): the dialogue,
// the echo, the matrix and the generated messages.
std::string abans_de_traces(const std::string& text) {
  return text.substr(0, text.find(t::kTraca));
}

// Rank 0: one session spread over the job and the same session in one
// process. Returns what is wrong, if anything.
std::string prova_sessio(MPI_Comm comm, int mida, m::tipus_particio tipus,
                         const cas& c,
                         std::uint64_t llavor) {
  const std::string entrada = std::to_string(c.missatges) + "\n" +
                              std::to_string(c.protocol) + "\nx.net\na\nb\n";
  auto fitxers = [&c](llegir_fitxer::sistema_memoria& f) {
    f.posa("x.net", t::prova::text_xarxa(c.x));
    if (c.no_s_obre)
      f.fes_fallar_obertura("x.net", llegir_fitxer::obertura::estat::no_es_pot_obrir,
                            "Input/output error");
  };
  llegir_fitxer::sistema_memoria f_rep;
  fitxers(f_rep);
  m::repartiment_arrel repartit(comm, mida, tipus);
  const t::prova::resultat_execucio r =
      t::prova::executa(f_rep, entrada, llavor, [&](t::entorn& e) {
        e.executor = t::tipus_executor::piscina;
        e.treballadors = kTreballadors;
        e.repartit = &repartit;
      });
  repartit.tanca();
  llegir_fitxer::sistema_memoria f_un;
  fitxers(f_un);
  const t::prova::resultat_execucio u =
      t::prova::executa(f_un, entrada, llavor, [](t::entorn& e) {
        e.executor = t::tipus_executor::piscina;
        e.treballadors = kTreballadors;
      });
  if (r.estat != u.estat)
    return "status " + std::to_string(r.estat) + ", one process " +
           std::to_string(u.estat) + ": " + r.errors;
  if (r.errors != u.errors) return "stderr \"" + r.errors + "\", one process \"" + u.errors + "\"";
  if (r.estat != 0) {
    if (auto e = comprovacio::comprova_linia_error(r.errors)) return *e;
    if (r.resultats) return "a results file after an error";
    // Refused or failed before any hand-off: the same text to the byte.
    if (r.sortida != u.sortida) return "console text differs from one process";
    if (r.sortida.find(t::kTraca) != std::string::npos) return "trace lines";
    return {};
  }
  if (auto e = comprovacio::comprova(c.x, c.missatges, c.protocol, r))
    return "check: " + *e;
  if (abans_de_traces(r.sortida) != abans_de_traces(u.sortida))
    return "dialogue, echo, matrix or messages differ from one process";
  std::vector<std::string> traces_r;
  std::vector<std::string> traces_u;
  const std::string resta_r = sense_traces(r.sortida, &traces_r);
  const std::string resta_u = sense_traces(u.sortida, &traces_u);
  std::sort(traces_r.begin(), traces_r.end());
  std::sort(traces_u.begin(), traces_u.end());
  // Where each message ends does not depend on its route.
  if (traces_r != traces_u) return "trace lines differ from one process";
  if (c.rutes_fixes) {
    if (resta_r != resta_u) return "report differs from one process";
    if (r.resultats != u.resultats) return "resultats.txt differs";
  }
  return {};
}

// Rank 0: a run under a hop limit on a network where some messages cannot
// arrive, through the run API, recording its hops: every message delivered
// or lost, the rows' sums the totals, and each message's end, wherever it
// was made, told once to rank 0's recorder with its hand-offs.
std::string prova_limit(MPI_Comm comm, int mida) {
  llegir_fitxer::sistema_memoria f;
  f.posa("x.net", t::prova::text_xarxa(
                      llegir_fitxer::xarxa{8, {{1, 2}, {2, 3}, {3, 4}, {5, 6},
                                               {6, 7}, {7, 8}, {8, 5}}}));
  m::repartiment_arrel repartit(comm, mida);
  t::parametres_simulacio p{.fitxers = f, .xarxa = "x.net"};
  p.protocol = 1;
  p.num_missatges = 300;
  p.llavor = 11;
  p.limit_salts = 40;
  p.treballadors = kTreballadors;
  p.repartit = &repartit;
  t::prova::recull_salts salts;
  p.salts = &salts;
  const t::resum_execucio r = t::simula(p);
  repartit.tanca();
  if (r.resultat != t::resum_execucio::estat::ok) return "limit: " + r.motiu;
  std::vector<int> fins(301, 0);
  std::int64_t lliurats = 0;
  std::int64_t suma = 0;
  for (const t::salt_registrat& s : salts.tots()) {
    if (!s.lliurat && !s.perdut) continue;
    if (s.missatge < 1 || s.missatge > 300 ||
        ++fins[static_cast<std::size_t>(s.missatge)] > 1)
      return "limit: an end of message " + std::to_string(s.missatge);
    if (s.perdut && s.salts != 40)
      return "limit: message " + std::to_string(s.missatge) + " lost after " +
             std::to_string(s.salts) + " hand-offs";
    if (s.lliurat) ++lliurats, suma += s.salts;
  }
  if (std::count(fins.begin() + 1, fins.end(), 1) != 300 ||
      lliurats != r.lliurats || suma != r.salts)
    return "limit: the recorder has " + std::to_string(lliurats) +
           " deliveries of " + std::to_string(suma) + " hand-offs";
  if (r.lliurats + r.perduts != 300 || r.perduts == 0 || r.circulant != 0)
    return "limit: delivered " + std::to_string(r.lliurats) + " lost " +
           std::to_string(r.perduts);
  std::int64_t origen = 0;
  std::int64_t desti = 0;
  for (const t::resultat& f : r.nodes) {
    origen += f.mis_origen;
    desti += f.mis_desti;
  }
  if (origen != 300 || desti != r.lliurats)
    return "limit: rows sum to " + std::to_string(origen) + " origins and " +
           std::to_string(desti) + " deliveries";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  m::entorn_mpi mpi(&argc, &argv, MPI_THREAD_SERIALIZED);
  if (mpi.nivell_fils() < MPI_THREAD_SERIALIZED) {
    std::cerr << "repartit_test: MPI_THREAD_SERIALIZED not granted\n";
    return 1;
  }
  MPI_Comm comm;
  MPI_Comm_dup(MPI_COMM_WORLD, &comm);
  int errors = 0;
  if (mpi.es_arrel()) {
    const std::vector<cas> cs = casos();
    const struct {
      std::uint64_t llavor;
      m::tipus_particio tipus;
    } passades[] = {{1, m::tipus_particio::blocs}, {2, m::tipus_particio::veins}};
    for (const auto& [llavor, tipus] : passades) {
      for (const cas& c : cs) {
        m::difon_endavant(comm, true);
        const std::string e = prova_sessio(comm, mpi.mida(), tipus, c, llavor);
        if (!e.empty()) {
          std::cerr << "FAIL " << c.nom << " seed " << llavor << ": " << e << '\n';
          ++errors;
        }
      }
    }
    m::difon_endavant(comm, true);
    if (const std::string e = prova_limit(comm, mpi.mida()); !e.empty()) {
      std::cerr << "FAIL " << e << '\n';
      ++errors;
    }
    m::difon_endavant(comm, false);
    std::cout << (errors == 0 ? "ok" : "FAILED") << ": " << 2 * cs.size() + 1
              << " sessions over " << mpi.mida() << " processes\n";
  } else {
    while (m::difon_endavant(comm, false))
      m::executa_secundari(comm, mpi.rang(), mpi.mida(), kTreballadors);
  }
  MPI_Comm_free(&comm);
  return errors == 0 ? 0 : 1;
}
