// The threads of the thread-per-agent executor (agents.h): a joinable handle
// that is either a std::thread or a POSIX thread started with a small stack
// of a size chosen here, and the starter that executor uses by default. The
// pool's workers are plain std::threads.
//
// Thread safety: a handle belongs to the thread that started it; the starter
// may be called from any thread.
#ifndef TRAMELIQUORVAND_FIL_H_
#define TRAMELIQUORVAND_FIL_H_

#include <cstddef>
#include <functional>
#include <thread>

namespace trameliquorvand {

// A joinable thread handle that is either a std::thread or a POSIX thread
// started with a stack of a size chosen here. Like std::thread, destroying
// it while joinable ends the program.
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
  // The POSIX thread's pthread_t, kept as the integer it is on this system
  // (fil.cc checks), so that pthread.h stays out of this header.
  unsigned long posix_ = 0;
  bool te_posix_ = false;
  void* pila_ = nullptr;  // the stack slot a POSIX thread runs on, if any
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
// thread, as std::thread does, so the caller can report how many agents were
// started. An exception escaping `cos` ends the program, as with std::thread.
//
// The stacks are slots of regions reserved 64 at a time and kept for the
// life of the process, each slot below a guard page that faults on overflow;
// join() gives the slot back for the next thread. So starting and joining
// 10,000 threads maps and unmaps no memory per thread (an unmapping makes
// every processor that ran the process flush its address cache).
fil_agent inicia_fil_pila_petita(std::function<void()> cos);

// Asks the system to schedule the calling thread as a batch thread: a thread
// that wakes does not take the processor from the one running, and a thread
// runs longer before the next takes over. An agent handles one message after
// another while it has any, so it keeps its processor until its mailbox is
// empty instead of being displaced by each agent its hand-offs wake
// (measured: protocol 2 on 5,000 nodes +22 %, protocol 1 on 1,000 +9 %).
// Needs no privilege; where it cannot be done it does nothing.
void planifica_per_lots();

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_FIL_H_
