#include "trameliquorvand/agents.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "base/error.h"
#include "base/frases.h"
#include "executor/fils.h"
#include "executor/piscina.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand {
grup_agents::grup_agents(estat_simulacio& sim, const tt& matriu,
                         opcions_executor o)
    : sim_(sim), matriu_(matriu), opcions_(std::move(o)) {}

grup_agents::~grup_agents() { allibera(); }

void grup_agents::allibera() {
  if (!sim_.acabada()) sim_.acaba();
  espera();
  sim_.vincula(nullptr);
  // The executor destroys the frames it still holds; then the agents, the
  // mailboxes' shared part after the mailboxes, the runs left with the
  // workers after the executor, the frames' arena after the frames.
  executor_.reset();
  destrueix_agents();
  bustia_comu_.reset();
  context_.reset();
  veins_mes_rang_.reset();
  sortides_.reset();
  marcs_.reset();
}

std::size_t grup_agents::bytes_agents() const {
  return static_cast<std::size_t>(sim_.num_agents) * sizeof(node);
}

void grup_agents::destrueix_agents() {
  if (agents_ == nullptr) return;
  sim_.posa_agents(nullptr);
  while (fets_ > 0) agents_[--fets_].~node();
  base::allibera_gran(agents_, bytes_agents(), alignof(node));
  agents_ = nullptr;
}

void grup_agents::inicia() {
  if (opcions_.tipus == tipus_executor::piscina) {
    try {
      executor_ = std::make_unique<execucio::piscina>(
          opcions_.treballadors, opcions_.inicia_treballador);
    } catch (const std::system_error& e) {
      throw base::error_programa(
          base::frases::fils_piscina_no_iniciats(e.what()));
    }
  } else {
    executor_ = std::make_unique<execucio::executor_fils>(opcions_.inicia_fil);
  }
  sim_.vincula(executor_.get());
  // Asked once: the pool's workers, which the agents' hand-offs are
  // batched on; a thread per agent offers none.
  execucio::capacitat_lots* const lots = executor_->lots();
  // With one worker nothing is left with it: the order of the hand-offs,
  // and so the run, stays a function of the seed. A run spread over
  // processes is none, and its seam's hand-offs wait on each pool worker
  // for it (sortida_remota::completa) with any number of workers.
  if (lots != nullptr &&
      (lots->num_treballadors() > 1 || sim_.part.remot != nullptr)) {
    sortides_ =
        std::make_unique<sortides>(*executor_, *lots, sim_.part.remot);
    lots->vincula_pendents(*sortides_);
  }
  // Every agent first, then all started latent in one step, as the array
  // they live in (no list of them): a body (with its frame) is made only
  // for an agent that gets a message, and on the pool an agent never woken
  // costs no turn.
  // The agents past the step under way, created and then started: a
  // failure names the next one, in the same words for either step.
  std::size_t fets = 0;
  try {
    bustia_comu_ = std::make_unique<bustia::comu>(sim_.sortida);
    marcs_ = std::make_unique<base::arena_blocs>();
    context_ = std::make_unique<context_agents>(context_agents{
        .matriz = matriu_,
        .protocol = sim_.protocol,
        .num_n = sim_.num_nodes,
        .indexa = lots == nullptr || !lots->un_sol_fil(),
        .sim = sim_,
        .executor = *executor_,
        .sortides = sortides_.get(),
        .bustia_comu = *bustia_comu_,
        .mapa = sim_.part.agents,
        .remot = sim_.part.remot,
        .marcs = marcs_.get(),
        .reposa = executor_->admet_repos()});
    if (matriu_.num_nodes() != sim_.num_nodes) {
      // The agents would read rows the matrix has not got: the run fails
      // before any is made, as its first agent would have.
      sim_.falla("el node 1 esperava una xarxa de " +
                 std::to_string(sim_.num_nodes) + " nodes i la matriu en te " +
                 std::to_string(matriu_.num_nodes()));
      return;
    }
    // Every agent, or in a run spread over processes this one's part.
    const auto n = static_cast<std::size_t>(sim_.num_agents);
    // One array for every agent, instead of a heap block each, on large
    // pages: every hop reads a line of it at random.
    agents_ = static_cast<node*>(
        base::reserva_gran(bytes_agents(), alignof(node), false));
    context_->agents = agents_;
    if (context_->reposa &&
        descripcio(sim_.protocol).segueix_el_vei_mes_rang) {
      // Zeroed pages the system gives as they are first written: only the
      // agents that get a message touch theirs.
      const std::size_t bytes = n * sizeof(std::int32_t);
      veins_mes_rang_ = {static_cast<std::int32_t*>(base::reserva_gran(
                             bytes, alignof(std::int32_t), true)),
                         allibera_gran_c{bytes}};
      context_->veins_mes_rang = veins_mes_rang_.get();
    }
    sim_.posa_agents(agents_);
    for (std::size_t k = 0; k < n; ++k, ++fets) {
      new (&agents_[fets_]) node(*context_);
      ++fets_;
    }
    fets = 0;
    executor_->inicia_latents(execucio::tira_agents(agents_, n), fets);
    sim_.agents_arrencats(sim_.num_agents);
    // Spread over processes: the seam's own agents (the gateways the
    // arrivals from other processes go in through), after this part's.
    if (sim_.part.remot != nullptr)
      sim_.part.remot->inicia_agents(sim_, *executor_);
    // A run that ended before its agents were listed (no messages, or a
    // stop) woke none of them: they end now. The end's flag is stored
    // before its wake looks for agents, so one of the two finds them.
    if (sim_.acabada()) executor_->desperta_tots();
  } catch (const std::system_error& e) {
    const std::int32_t k = numero_agent(fets);
    // No memory for its stack is the agents' memory failure.
    if (e.code() == std::errc::not_enough_memory)
      throw base::error_programa(
          base::frases::sense_memoria_agent(k, sim_.num_nodes));
    throw base::error_programa(
        base::frases::fil_agent_no_iniciat(k, sim_.num_nodes, e.what()));
  } catch (const std::bad_alloc&) {
    throw base::error_programa(
        base::frases::sense_memoria_agent(numero_agent(fets), sim_.num_nodes));
  }
}

std::int32_t grup_agents::numero_agent(std::size_t index) const {
  const auto i = static_cast<std::int32_t>(index);
  return i < sim_.num_agents ? sim_.part.agents.node(i) : i + 1;
}

void grup_agents::executa(const std::function<void()>& feina) {
  executor_->executa(feina);
}

void grup_agents::espera() {
  if (executor_ != nullptr) executor_->espera();
}

}  // namespace trameliquorvand
