#include "trameliquorvand/trameliquorvand.h"

#include <memory>
#include <new>
#include <string>

#include "base/error.h"
#include "llegir_fitxer/llegir_fitxer.h"
#include "random/random.h"
#include "trameliquorvand/agents.h"
#include "trameliquorvand/analisi.h"
#include "trameliquorvand/consola.h"
#include "trameliquorvand/dialeg.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/generador.h"
#include "trameliquorvand/matriu.h"

namespace trameliquorvand {
namespace {

using llf = llegir_fitxer::llegir_fitxer<ptt, set_mat>;
using base::error_programa;

void reserva(const entorn& env, std::string_view que) {
  if (env.abans_de_reservar) env.abans_de_reservar(que);
}

std::unique_ptr<tt> nova_matriu(const entorn& env, std::int32_t num_nodes) {
  try {
    reserva(env, "matriu");
    return std::make_unique<tt>(num_nodes);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  throw error_programa("no hi ha prou memoria per a la matriu d'adjacencia de " +
                       std::to_string(num_nodes) + " x " +
                       std::to_string(num_nodes) + " nodes");
}

// The run once the answers are in: load, agents, messages, wait. Returns the
// failure an agent recorded, if any.
std::optional<std::string> simula(const entorn& env, entrada_consola& entrada,
                                  const respostes& r) {
  llf lector(env.fitxers, env.sortida);
  bool te_linies = false;
  const std::int32_t anunciats = lector.llegir_num_nodes(r.ruta, &te_linies);
  // A file too short for its count ends in its error on the second read,
  // before any edge: it gets no matrix of gigabytes first.
  std::unique_ptr<tt> matriu = nova_matriu(env, te_linies ? anunciats : 0);
  ptt m = lector.inicialitzar_matriu(matriu->num_nodes(), matriu.get());
  const std::int32_t num_nodes = lector.llegir(m, r.ruta);
  if (num_nodes != matriu->num_nodes())
    throw error_programa(
        "el fitxer " + base::cita(r.ruta.nom()) +
        " ha canviat entre les dues lectures: s'esperaven " +
        std::to_string(anunciats) + " nodes, s'ha trobat " +
        std::to_string(num_nodes));
  escriure_matriu(num_nodes, *matriu, env.sortida);

  aleatori::generador random(env.llavor);
  estat_simulacio sim(r.num_missatges, num_nodes, r.protocol, random,
                      env.sortida, entrada, env.fitxers);
  missatges_generats g(env.sortida);
  grup_agents agents(sim, *matriu, env.inicia_fil);
  agents.inicia();
  genera(sim, g, [&env] { reserva(env, "missatge"); });
  if (auto fallada = busca_missatge_impossible(*matriu, r.protocol, g.rutes))
    throw error_programa(descriu(*fallada, r.protocol));
  injecta(sim, g);
  agents.espera();
  return sim.error();
}

}  // namespace

fil_agent inicia_fil_estandard(std::function<void()> cos) {
  return std::thread(std::move(cos));
}

int executar(const entorn& env) {
  entrada_consola entrada(env.entrada);
  // Every read of the console first flushes what the program has written,
  // so prompts show before the program waits.
  std::ostream* lligada = env.entrada.tie(&env.sortida);
  std::optional<std::string> error;
  try {
    const respostes r = dialeg(entrada, env.sortida);
    error = simula(env, entrada, r);
  } catch (const error_programa& e) {
    error = e.what();
  } catch (const std::bad_alloc&) {
    error = "no hi ha prou memoria per als missatges de la simulacio";
  } catch (const std::exception& e) {
    error = std::string("error inesperat: ") + e.what();
  }
  env.entrada.tie(lligada);
  env.sortida.flush();
  if (!error && !env.sortida)
    error = "no s'ha pogut escriure la sortida estandard";
  if (!error) return 0;
  env.errors << kNomPrograma << ": " << *error << '\n';
  env.errors.flush();
  return 1;
}

}  // namespace trameliquorvand
