// The threads the executors start: a joinable handle that is either a
// std::thread or a POSIX thread started with a small stack of a size chosen
// here, and the starter both the pool's workers (piscina.h) and the
// thread-per-agent executor use by default.
//
// Thread safety: a handle belongs to the thread that started it; the starter
// may be called from any thread.
#ifndef EXECUTOR_FIL_H_
#define EXECUTOR_FIL_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace execucio {

// A joinable thread handle that is either a std::thread or a POSIX thread
// started with a stack of a size chosen here. Like std::thread, destroying
// it while joinable ends the program.
class fil {
 public:
  fil() = default;
  // Implicit, so that a starter returning std::thread fits where a
  // fil is expected.
  fil(std::thread t) noexcept : estandard_(std::move(t)) {}  // NOLINT
  fil(fil&& o) noexcept;
  fil& operator=(fil&& o) noexcept;
  ~fil();

  bool joinable() const noexcept;
  void join();

 private:
  friend fil inicia_fil_pila_petita(std::function<void()> cos);

  std::thread estandard_;
  // The POSIX thread's pthread_t, kept as the integer it is on this system
  // (fil.cc checks), so that pthread.h stays out of this header.
  unsigned long posix_ = 0;
  bool te_posix_ = false;
  void* pila_ = nullptr;  // the stack slot a POSIX thread runs on, if any
  // A POSIX thread's body, freed by join(), not by the thread: a thread
  // that never allocated would otherwise make its first use of the
  // allocator at its end, and map an arena of its own while the other
  // threads of the process end too.
  std::unique_ptr<std::function<void()>> cos_;
};

// Starts `cos` on a new thread, or throws std::system_error. A starter that
// returns a std::thread fits too (fil converts from it).
using inicia_fil_fn = std::function<fil(std::function<void()> cos)>;

// The stack each thread gets from inicia_fil_pila_petita: an agent's frames
// are small (its tables and messages live on the heap, its body's frame
// too), and 10,000 agent threads with the default 8 MiB stacks reserve
// 80 GiB of address space. A pool worker runs the same bodies. Builds with
// a sanitizer, whose frames are larger, get 1 MiB.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr std::size_t kMidaPila = 1024 * 1024;
#else
inline constexpr std::size_t kMidaPila = 256 * 1024;
#endif

// Starts `cos` on a POSIX thread with a kMidaPila stack (at least
// PTHREAD_STACK_MIN). Throws std::system_error when the system refuses the
// thread, as std::thread does, so the caller can report how many agents were
// started. An exception escaping `cos` ends the program, as with std::thread.
//
// The stacks are slots of regions reserved 64 at a time and kept for the
// life of the process, each slot below a guard page that faults on overflow;
// join() gives the slot back for the next thread. So starting and joining
// 10,000 threads maps and unmaps no memory per thread (an unmapping makes
// every processor that ran the process flush its address cache), and a
// thread's end gives no stack back to the system either: ending the pool's
// 15 workers that way took 1.6–2 ms, most of it threads queuing for the
// process's address map.
fil inicia_fil_pila_petita(std::function<void()> cos);

// Asks the system to schedule the calling thread as a batch thread: a thread
// that wakes does not take the processor from the one running, and a thread
// runs longer before the next takes over. An agent handles one message after
// another while it has any, so it keeps its processor until its mailbox is
// empty instead of being displaced by each agent its hand-offs wake
// (measured: protocol 2 on 5,000 nodes +22 %, protocol 1 on 1,000 +9 %).
// Needs no privilege; where it cannot be done it does nothing.
void planifica_per_lots();

}  // namespace execucio

#endif  // EXECUTOR_FIL_H_
