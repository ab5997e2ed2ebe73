#include "mpi/porta.h"

#include <utility>

#include "base/prefetch.h"
#include "mpi/registre_passa.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand_mpi {
namespace {

namespace t = trameliquorvand;

// How many records ahead of its hand-off a receiver's line is fetched.
constexpr int kAvancPrefetch = 8;

// Fetches the line of the receiver of the record at `on` (its parked mark
// and its intake head, node.h), and moves `on` past the record.
void anuncia_receptor(t::estat_simulacio& sim, const std::vector<char>& bytes,
                      bool numerats, std::size_t& on) {
  const auto r = llegeix<registre_passa>(bytes, on);
  on += (static_cast<std::size_t>(r.marques >> 1) + (numerats ? 1 : 0)) *
        sizeof(std::int32_t);
  base::prefetch_escriptura(&sim.p(r.a));
}

}  // namespace

void lliura_passades(t::estat_simulacio& sim, const std::vector<char>& bytes,
                     t::bustia::lot_externes& externes, bool numerats) {
  // The receivers are spread over the whole part, most of them not in this
  // processor's cache: each one's line is fetched kAvancPrefetch records
  // ahead. Only while the run lasts: the agents' array is there from before
  // the run starts until after its agents end, but a run that failed before
  // its agents were made has none.
  std::size_t on = 0;
  std::size_t davant = sim.acabada() ? bytes.size() : 0;
  for (int k = 0; k < kAvancPrefetch && davant < bytes.size(); ++k)
    anuncia_receptor(sim, bytes, numerats, davant);
  while (on < bytes.size()) {
    if (davant < bytes.size()) anuncia_receptor(sim, bytes, numerats, davant);
    const auto r = llegeix<registre_passa>(bytes, on);
    const std::int32_t numero = numerats ? llegeix<std::int32_t>(bytes, on) : 0;
    t::missatge m;
    m.dist_max = r.salts;
    m.font = r.font;
    m.desti = r.desti;
    m.origen = r.marques & 1u;
    const std::uint32_t num_marques = r.marques >> 1;
    // Once the run is over what still comes goes nowhere.
    const bool viu = !sim.acabada();
    // Named as generated: its record from the start, its marks in it.
    if (viu && numero != 0) t::posa_rec(m, t::obte_rec(sim.num_nodes, numero));
    for (std::uint32_t k = 0; k < num_marques; ++k) {
      const auto marca = llegeix<std::int32_t>(bytes, on);
      if (viu) t::marca(m, marca, sim.num_nodes);
    }
    if (viu)
      sim.p(r.a).rep(m, externes);
    else
      t::esborra_marques(m);
  }
}

porta::porta(t::estat_simulacio& sim, execucio::executor& executor, int rang,
             bool numerats)
    : sim_(sim), executor_(executor), rang_(rang), numerats_(numerats) {}

void porta::deixa(std::vector<char> bytes) {
  {
    base::bloqueig l(mutex_);
    deixats_.push_back(std::move(bytes));  // may throw, leaving nothing
    hi_ha_.store(true, std::memory_order_seq_cst);
  }
  executor_.desperta(*this);
}

bool porta::te_feina() const {
  return hi_ha_.load(std::memory_order_seq_cst) || sim_.acabada();
}

execucio::cos porta::cos() {
  for (;;) {
    co_await espera{*this};
    if (sim_.acabada() || !torn()) co_return;
  }
}

bool porta::torn() noexcept {
  {
    base::bloqueig l(mutex_);
    presos_.swap(deixats_);
    hi_ha_.store(false, std::memory_order_seq_cst);
  }
  const bool fet = falla_la_simulacio_si_cal(sim_, rang_, [this] {
    for (const std::vector<char>& b : presos_)
      lliura_passades(sim_, b, externes_, numerats_);
  });
  presos_.clear();
  return fet;
}

}  // namespace trameliquorvand_mpi
