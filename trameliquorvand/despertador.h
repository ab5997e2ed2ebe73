// The waker: a thread of its own that wakes sleeping agents on behalf of
// agents that have more messages to handle. Waking a sleeping thread is a
// system call of several microseconds; an agent that hands most of the run's
// messages on (a hub) would otherwise pay one for most of its hand-offs, and
// every other agent would wait for it.
//
// Thread safety: encarrega() and atura() may be called from any thread;
// executa() runs on the waker's own thread. The queue is a lock-free stack;
// the waker sleeps on a parking word (aparcament.h) when it is empty.
#ifndef TRAMELIQUORVAND_DESPERTADOR_H_
#define TRAMELIQUORVAND_DESPERTADOR_H_

#include <atomic>
#include <cstdint>

#include "trameliquorvand/aparcament.h"

namespace trameliquorvand {

class bustia;

class despertador {
 public:
  despertador() = default;
  despertador(const despertador&) = delete;
  despertador& operator=(const despertador&) = delete;

  // The owner of b was asleep and its parked word has just been cleared by
  // the caller: the waker wakes it soon. A mailbox already waiting to be
  // woken is not queued twice; the wake it waits for is enough.
  void encarrega(bustia& b);

  // The waker's body: wakes what is queued, sleeps while nothing is, and
  // returns once atura() has been called and the queue is empty.
  void executa();

  // Ends executa(). Any thread, any number of times.
  void atura();

 private:
  // Pushed by any thread, taken whole by the waker (newest first).
  alignas(64) std::atomic<bustia*> cua_{nullptr};
  paraula_aparcament dorm_;  // the waker sleeps on it
  std::atomic<bool> aturat_{false};
};

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_DESPERTADOR_H_
