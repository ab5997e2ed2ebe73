// The agents of one run and their threads: started one after the other, and
// stopped and joined in one place, whatever way the driver leaves.
//
// Thread safety: the driver's thread only.
#ifndef TRAMELIQUORVAND_AGENTS_H_
#define TRAMELIQUORVAND_AGENTS_H_

#include <thread>
#include <vector>

#include "trameliquorvand/estat.h"
#include "trameliquorvand/fil.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/trameliquorvand.h"

namespace trameliquorvand {

class grup_agents {
 public:
  grup_agents(estat_simulacio& sim, const tt& matriu,
              const inicia_fil_fn& inicia_fil)
      : sim_(sim), matriu_(matriu), inicia_fil_(inicia_fil) {}

  // Stops the run unless it has ended, then joins every thread started.
  ~grup_agents();

  grup_agents(const grup_agents&) = delete;
  grup_agents& operator=(const grup_agents&) = delete;

  // Creates agent k for k = 1..N, stores it in the directory and starts its
  // thread. Throws the error line naming how many agents were started when
  // a thread or the memory for an agent cannot be had.
  void inicia();

  // Waits until every agent has ended.
  void espera();

 private:
  estat_simulacio& sim_;
  const tt& matriu_;
  const inicia_fil_fn inicia_fil_;  // a copy: callers may pass a temporary
  std::vector<fil_agent> fils_;
  std::thread despertador_;  // runs sim_.despertador
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_AGENTS_H_
