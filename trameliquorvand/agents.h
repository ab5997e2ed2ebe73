// The agents of one run and their threads: started one after the other, and
// stopped and joined in one place, whatever way the driver leaves.
//
// Thread safety: the driver's thread only.
#ifndef TRAMELIQUORVAND_AGENTS_H_
#define TRAMELIQUORVAND_AGENTS_H_

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "trameliquorvand/estat.h"
#include "trameliquorvand/matriu.h"
#include "trameliquorvand/trameliquorvand.h"

namespace trameliquorvand {

// A joinable thread handle that is either a std::thread (what the seam
// entorn::inicia_fil gives today) or a POSIX thread started with a stack of
// a size chosen here. Like std::thread, destroying it while joinable ends
// the program.
class fil_agent {
 public:
  fil_agent() = default;
  // Implicit, so that a starter returning std::thread fits where a
  // fil_agent is expected.
  fil_agent(std::thread t) noexcept : estandard_(std::move(t)) {}  // NOLINT
  fil_agent(fil_agent&& o) noexcept;
  fil_agent& operator=(fil_agent&& o) noexcept;
  ~fil_agent();

  bool joinable() const noexcept;
  void join();

 private:
  friend fil_agent inicia_fil_pila_petita(std::function<void()> cos);
  std::thread estandard_;
  pthread_t posix_{};
  bool te_posix_ = false;
};

// The stack each agent thread gets from inicia_fil_pila_petita: an agent's
// frames are small (its tables and messages live on the heap), and 10,000
// agents with the default 8 MiB stacks reserve 80 GiB of address space.
// Builds with a sanitizer, whose frames are larger, get 1 MiB.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kPilaAgent = 1024 * 1024;
#else
inline constexpr std::size_t kPilaAgent = 256 * 1024;
#endif

// Starts `cos` on a POSIX thread with a kPilaAgent stack (at least
// PTHREAD_STACK_MIN). Throws std::system_error when the system refuses the
// thread, as std::thread does, so grup_agents reports how many agents were
// started. An exception escaping `cos` ends the program, as with std::thread.
fil_agent inicia_fil_pila_petita(std::function<void()> cos);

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
  std::vector<std::thread> fils_;
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_AGENTS_H_
