#include "trameliquorvand/comptabilitat.h"

#include "base/format.h"

namespace trameliquorvand {

void publica(estat_simulacio& sim, std::int32_t id, const comptadors_node& c) {
  resultat& fila = sim.llista_resultats(id);
  fila.mis_origen = c.mis_origen;
  fila.mis_intermediari = c.mis_inter;
  fila.mis_desti = c.mis_desti;
}

bool lliura(estat_simulacio& sim, std::int32_t id, const missatge& e,
            comptadors_node& c) {
  base::bloqueig l(sim.lliuraments);
  dades::resultats& d = sim.dades;
  if (e.dist_max > dades::get_distancia_maxima(d))
    dades::set_distancia_maxima(d, e.dist_max);
  c.m_cir = dades::get_mis_circulant(d) - 1;
  dades::set_mis_circulant(d, c.m_cir);
  c.m_reb = dades::get_mis_rebuts(d) + 1;
  dades::set_mis_rebuts(d, c.m_reb);
  c.dist_mitj_ant = dades::get_distancia_mitjana_ant(d) + e.dist_max;
  dades::set_distancia_mitjana_ant(d, c.dist_mitj_ant);
  c.dist_mitj =
      static_cast<float>(c.dist_mitj_ant) / static_cast<float>(c.m_reb);
  dades::set_distancia_mitjana(d, c.dist_mitj);
  ++c.mis_desti;
  char linia[64];
  std::size_t n = sizeof kTraca - 1;
  std::copy(kTraca, kTraca + n, linia);
  n += base::format_enter(linia + n, id);
  linia[n++] = '\n';
  sim.sortida.write(linia, static_cast<std::streamsize>(n));
  return c.m_reb == sim.num_missatges;
}

}  // namespace trameliquorvand
