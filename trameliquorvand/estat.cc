/*
 * Ends a run and holds back its start. A failure given to falla() is kept if it is the first, then
 * acaba() raises the flag agents test and wakes them and whoever waits in espera_arrencades().
 * mutex_ guards the error and the executor link; the flag and the start-up count are atomics.
 */
#include "trameliquorvand/estat.h"

#include "trameliquorvand/node.h"

namespace trameliquorvand {

node& directori::operator()(std::int32_t k) const {
  return agents_[mapa_.index_propi(k)];
}

// With 0 messages the run starts out ended, since no delivery would come to end it.
estat_simulacio::estat_simulacio(std::int32_t num_missatges,
                                 std::int32_t num_nodes, std::int32_t protocol,
                                 aleatori::generador& random,
                                 std::ostream& sortida,
                                 registre_salts* salts,
                                 std::int64_t limit_salts,
                                 part_simulacio part)
    : num_missatges(num_missatges),
      num_nodes(num_nodes),
      protocol(protocol),
      random(random),
      sortida(sortida),
      salts(salts),
      limit_salts(limit_salts),
      part(part),
      num_agents(part.agents.num_agents(num_nodes)),
      llista_resultats(num_nodes,
                       part.totes_les_files ? mapa_agents{} : part.agents),
      acabada_(num_missatges == 0),
      pendents_(num_agents) {
  dades::set_mis_circulant(dades, num_missatges);
  dades::set_mis_rebuts(dades, 0);
  dades::set_distancia_maxima(dades, 0);
  dades::set_distancia_mitjana(dades, 0.0f);
  dades::set_distancia_mitjana_ant(dades, 0);
}

estat_simulacio::~estat_simulacio() = default;

void estat_simulacio::vincula(execucio::executor* x) {
  base::bloqueig l(mutex_);
  executor_ = x;
}

void estat_simulacio::acaba() {
  // Set before anyone is woken, so a woken agent reads true at its next test.
  acabada_.store(true, std::memory_order_seq_cst);
  base::bloqueig l(mutex_);
  if (executor_ != nullptr) executor_->desperta_tots();
  arrencades_cv_.notify_all();
}

void estat_simulacio::falla(std::string error) {
  {
    // This block releases mutex_ before acaba() takes it again.
    base::bloqueig l(mutex_);
    if (!error_) error_ = std::move(error);
  }
  acaba();
}

std::optional<std::string> estat_simulacio::error() const {
  base::bloqueig l(mutex_);
  return error_;
}

void estat_simulacio::agents_arrencats(std::int32_t n) {
  // fetch_sub returns the count before subtracting: with 5 pending, counting 2 sees 5 and returns,
  // then counting 3 sees 3 and notifies.
  if (n <= 0 || pendents_.fetch_sub(n, std::memory_order_acq_rel) != n) return;
  base::bloqueig l(mutex_);
  arrencades_cv_.notify_all();
}

void estat_simulacio::espera_arrencades() {
  base::bloqueig l(mutex_);
  l.espera(arrencades_cv_, [this]() REQUIRES(mutex_) {
    return pendents_.load(std::memory_order_acquire) == 0 ||
           error_.has_value();
  });
}

}  // namespace trameliquorvand
