#include "trameliquorvand/trameliquorvand.h"

#include <new>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/frases.h"
#include "trameliquorvand/consola.h"
#include "trameliquorvand/dialeg.h"
#include "trameliquorvand/informe.h"

namespace trameliquorvand {
namespace {

using base::error_programa;
namespace frases = base::frases;

parametres_simulacio parametres(const entorn& env, const respostes& r) {
  parametres_simulacio p{.fitxers = env.fitxers,
                         .xarxa = r.ruta.nom(),
                         .xarxa_tallada = r.ruta.tallada,
                         .protocol = r.protocol,
                         .num_missatges = r.num_missatges,
                         .llavor = env.llavor};
  p.executor = env.executor;
  p.treballadors = env.treballadors;
  p.inicia_fil = env.inicia_fil;
  p.inicia_treballador = env.inicia_treballador;
  p.consola = &env.sortida;
  p.abans_de_reservar = env.abans_de_reservar;
  p.repartit = env.repartit;
  return p;
}

// The report of a run that ended with a delivery, its two key waits read
// from the console, then the results file. Its failures are named as the
// failures of the node that made the last delivery, whose report it is.
std::optional<std::string> informa(const entorn& env, entrada_consola& entrada,
                                   const resum_execucio& r,
                                   std::int32_t protocol) {
  const std::int32_t k = r.node_darrer;
  try {
    // A key wait at the end of the input counts as a key press, so the
    // report and its file are never lost.
    escriu_informe(r, protocol, env.sortida,
                   [&entrada] { (void)entrada.llegir_caracter(); });
    // A report that did not reach the console leaves the old file alone.
    env.sortida.flush();
    if (!env.sortida) return frases::sortida_no_escrita();
    return crear_fitxer(r.nodes, env.fitxers);
  } catch (const error_programa& e) {
    return e.what();
  } catch (const std::bad_alloc&) {
    return frases::sense_memoria_node(k);
  } catch (const std::exception& e) {
    return "el node " + std::to_string(k) + " ha fallat: " + e.what();
  }
}

// The dialogue, the run and its report. Returns the run's failure, if any.
std::optional<std::string> dialeg_i_execucio(const entorn& env,
                                             entrada_consola& entrada) {
  const respostes resp = dialeg(entrada, env.sortida);
  resum_execucio r = simula(parametres(env, resp));
  std::optional<std::string> error;
  if (r.resultat != resum_execucio::estat::ok)
    error = r.motiu;
  else if (r.node_darrer != 0)
    error = informa(env, entrada, r, resp.protocol);
  if (env.resum) *env.resum = std::move(r);
  return error;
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
  try {
    error = dialeg_i_execucio(env, entrada);
  } catch (const error_programa& e) {
    error = e.what();
  } catch (const std::bad_alloc&) {
    error = frases::sense_memoria();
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
