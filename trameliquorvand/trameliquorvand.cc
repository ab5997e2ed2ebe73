#include "trameliquorvand/trameliquorvand.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "base/error.h"
#include "base/frases.h"
#include "llegir_fitxer/llegir_fitxer.h"
#include "random/random.h"
#include "trameliquorvand/agents.h"
#include "trameliquorvand/analisi.h"
#include "trameliquorvand/consola.h"
#include "trameliquorvand/dialeg.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/generador.h"
#include "trameliquorvand/informe.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand {
namespace {

using llf = llegir_fitxer::llegir_fitxer<ptt, set_mat>;
using base::error_programa;
namespace frases = base::frases;

// Where a run is, so that memory that runs out where no step reports it
// itself is named after what was being done.
struct progres {
  enum class fase { dialeg, carrega, agents, missatges };
  fase on = fase::dialeg;
  std::int32_t num_nodes = 0;
  std::int32_t agents_iniciats = 0;  // threads the starter has handed back

  std::string sense_memoria() const {
    switch (on) {
      case fase::dialeg:
        return frases::sense_memoria();
      case fase::carrega:
        return frases::sense_memoria_xarxa();
      case fase::agents:
        return frases::sense_memoria_agent(agents_iniciats + 1, num_nodes);
      case fase::missatges:
        break;
    }
    return frases::sense_memoria_missatges();
  }
};

void reserva(const entorn& env, std::string_view que) {
  if (env.abans_de_reservar) env.abans_de_reservar(que);
}

// Through a volatile pointer, so the compiler cannot drop the probe below.
void* (*volatile reserva_sistema)(std::size_t) = std::malloc;

// What the network costs per node while the run holds it: its offset in the
// lists, its agent, its row of results and the agent's thread handle. The
// edges come on top as they are read.
constexpr std::size_t kBytesPerNode = sizeof(std::int64_t) + sizeof(node) +
                                      sizeof(resultat) +
                                      sizeof(std::unique_ptr<node>) +
                                      sizeof(execucio::fil);

// Asks the system for one block the size the network's nodes will need and
// gives it back at once: the system hands out small blocks long after it has
// run out of memory and then kills the process, while a block this large is
// refused at once.
void comprova_memoria_xarxa(std::int32_t num_nodes) {
  if (num_nodes <= 0) return;
  void* prova =
      reserva_sistema(static_cast<std::size_t>(num_nodes) * kBytesPerNode);
  if (prova == nullptr) throw std::bad_alloc();
  std::free(prova);
}

std::unique_ptr<tt> nova_matriu(const entorn& env, std::int32_t num_nodes) {
  try {
    reserva(env, "matriu");
    comprova_memoria_xarxa(num_nodes);
    return std::make_unique<tt>(num_nodes);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  throw error_programa(frases::sense_memoria_matriu(num_nodes));
}

// The figures of a run that ended normally; the table is in the report's
// order (or node order when no message was asked for).
void resumeix(const estat_simulacio& sim, resum_execucio& r) {
  r.resultat = resum_execucio::estat::ok;
  r.lliurats = dades::get_mis_rebuts(sim.dades);
  r.salts = dades::get_distancia_mitjana_ant(sim.dades);
  r.distancia_maxima = dades::get_distancia_maxima(sim.dades);
  r.distancia_mitjana = dades::get_distancia_mitjana(sim.dades);
  r.nodes.clear();
  r.nodes.reserve(static_cast<std::size_t>(sim.num_nodes));
  for (std::int32_t k = 1; k <= sim.num_nodes; ++k) {
    const resultat& f = sim.llista_resultats(k);
    r.nodes.push_back(
        {f.rang, f.id, f.mis_origen, f.mis_intermediari, f.mis_desti});
  }
}

// Reads the edges into the matrix and turns them into its lists. What the
// matrix holds grows with the edges read, so memory can run out here too.
std::int32_t carrega(llf& lector, tt& matriu, const llegir_fitxer::ruta& ruta) {
  try {
    // A new matrix holds only zeros: the reader's own zero fill would be
    // N * N stores that change nothing.
    ptt m = &matriu;
    const std::int32_t num_nodes = lector.llegir(m, ruta);
    matriu.tanca();
    return num_nodes;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  throw error_programa(frases::sense_memoria_matriu(matriu.num_nodes()));
}

// The run once the answers are in: load, agents, messages, wait. Returns the
// failure an agent recorded, if any.
std::optional<std::string> simula(const entorn& env, entrada_consola& entrada,
                                  const respostes& r, progres& on) {
  on.on = progres::fase::carrega;
  llf lector(env.fitxers, env.sortida);
  bool te_linies = false;
  const std::int32_t anunciats = lector.llegir_num_nodes(r.ruta, &te_linies);
  // A file too short for its count ends in its error on the second read,
  // before any edge: it gets no lists for its count first.
  std::unique_ptr<tt> matriu = nova_matriu(env, te_linies ? anunciats : 0);
  const std::int32_t num_nodes = carrega(lector, *matriu, r.ruta);
  // The reader refuses a file that changed between its reads; this holds
  // the matrix to the count whatever the reader's checks.
  if (num_nodes != matriu->num_nodes())
    throw error_programa(
        frases::fitxer_canviat(r.ruta.nom(), anunciats, num_nodes));
  escriure_matriu(num_nodes, *matriu, env.sortida);

  on.on = progres::fase::agents;
  on.num_nodes = num_nodes;
  aleatori::generador random(env.llavor);
  estat_simulacio sim(r.num_missatges, num_nodes, r.protocol, random,
                      env.sortida, entrada, env.fitxers, env.salts);
  missatges_generats g;
  // Counts the threads started with a thread per agent, for a memory
  // failure the group does not report itself.
  const execucio::inicia_fil_fn inicia_comptant = [&env, &on](std::function<void()> cos) {
    execucio::fil f = env.inicia_fil(std::move(cos));
    ++on.agents_iniciats;
    return f;
  };
  grup_agents agents(sim, *matriu,
                     {env.executor, env.treballadors, inicia_comptant,
                      env.inicia_treballador});
  agents.inicia();
  on.on = progres::fase::missatges;
  genera(sim, g, [&env] { reserva(env, "missatge"); });
  if (auto fallada = busca_missatge_impossible(*matriu, r.protocol, g.taula_generats)) {
    if (env.resum) env.resum->resultat = resum_execucio::estat::refusat;
    throw error_programa(descriu(*fallada, r.protocol));
  }
  // Where the agents run, after their start-up turns: with one worker the
  // hand-offs then come in an order the schedule fixes.
  agents.executa([&] { injecta(sim, g); });
  agents.espera();
  if (auto error = sim.error()) return error;
  // Nothing is printed after the last delivery's trace line but the report,
  // so writing it here, once every agent has ended, keeps the output. Its
  // failures are named as that agent's, as when the agent wrote it.
  const std::int32_t k = sim.darrer();
  if (k != 0) {
    try {
      if (auto error = fes_informe(sim, r.protocol))
        return error;
    } catch (const error_programa& e) {
      return e.what();
    } catch (const std::bad_alloc&) {
      return frases::sense_memoria_node(k);
    } catch (const std::exception& e) {
      return "el node " + std::to_string(k) + " ha fallat: " + e.what();
    }
  }
  if (env.resum) resumeix(sim, *env.resum);
  return std::nullopt;
}

}  // namespace

execucio::fil inicia_fil_estandard(std::function<void()> cos) {
  return std::thread(std::move(cos));
}

int executar(const entorn& env) {
  if (env.resum) *env.resum = resum_execucio{};
  entrada_consola entrada(env.entrada);
  // Every read of the console first flushes what the program has written,
  // so prompts show before the program waits.
  std::ostream* lligada = env.entrada.tie(&env.sortida);
  std::optional<std::string> error;
  progres on;
  try {
    const respostes r = dialeg(entrada, env.sortida);
    error = simula(env, entrada, r, on);
  } catch (const error_programa& e) {
    error = e.what();
  } catch (const std::bad_alloc&) {
    error = on.sense_memoria();
  } catch (const std::exception& e) {
    error = frases::error_inesperat(e.what());
  }
  env.entrada.tie(lligada);
  env.sortida.flush();
  if (!error && !env.sortida) error = frases::sortida_no_escrita();
  if (!error) return 0;
  if (env.resum) {
    if (env.resum->resultat == resum_execucio::estat::ok) {
      // The run itself ended, but its output could not be written.
      env.resum->resultat = resum_execucio::estat::error;
    }
    env.resum->motiu = base::visible(*error);
  }
  // Whatever the line quotes, it reaches the terminal as one line of plain
  // text (the escaping leaves an escaped text as it is).
  env.errors << kNomPrograma << ": " << base::visible(*error) << '\n';
  env.errors.flush();
  return 1;
}

}  // namespace trameliquorvand
