#include "trameliquorvand/agents.h"

#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "base/error.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand {

grup_agents::~grup_agents() {
  if (!sim_.acabada()) sim_.acaba();
  espera();
}

void grup_agents::inicia() {
  try {
    despertador_ = std::thread([this] { sim_.despertador.executa(); });
  } catch (const std::system_error& e) {
    throw base::error_programa(
        std::string("no s'ha pogut iniciar el fil que desperta els agents: ") +
        e.what());
  }
  fils_.reserve(static_cast<std::size_t>(sim_.num_nodes));
  for (std::int32_t k = 1; k <= sim_.num_nodes; ++k) {
    try {
      auto agent = std::make_unique<node>(k, matriu_, sim_.protocol,
                                          sim_.num_nodes, sim_);
      node* a = agent.get();
      sim_.posa_agent(k, std::move(agent));
      fils_.push_back(inicia_fil_([a] { a->executa(); }));
    } catch (const std::system_error& e) {
      throw base::error_programa(
          "no s'ha pogut iniciar el fil de l'agent " + std::to_string(k) +
          " (s'han iniciat " + std::to_string(k - 1) + " agents de " +
          std::to_string(sim_.num_nodes) + "): " + e.what());
    } catch (const std::bad_alloc&) {
      throw base::error_programa(
          "no hi ha prou memoria per a l'agent " + std::to_string(k) +
          " (s'han iniciat " + std::to_string(k - 1) + " agents de " +
          std::to_string(sim_.num_nodes) + ")");
    }
  }
}

void grup_agents::espera() {
  for (fil_agent& f : fils_)
    if (f.joinable()) f.join();
  // No agent is left to queue a wake.
  sim_.despertador.atura();
  if (despertador_.joinable()) despertador_.join();
}

}  // namespace trameliquorvand
