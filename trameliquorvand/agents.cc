#include "trameliquorvand/agents.h"

#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "base/error.h"
#include "base/frases.h"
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
        base::frases::fil_despertador_no_iniciat(e.what()));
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
      // No memory for its stack is the agents' memory failure.
      if (e.code() == std::errc::not_enough_memory)
        throw base::error_programa(
            base::frases::sense_memoria_agent(k, sim_.num_nodes));
      throw base::error_programa(
          base::frases::fil_agent_no_iniciat(k, sim_.num_nodes, e.what()));
    } catch (const std::bad_alloc&) {
      throw base::error_programa(
          base::frases::sense_memoria_agent(k, sim_.num_nodes));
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
