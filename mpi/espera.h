// Waiting on MPI without holding a processor. Open MPI's blocking calls poll
// its progress engine on the calling thread until they complete; a process
// waiting there for the dialogue of another (which waits for a person) would
// keep a processor busy for as long. Here every wait is a test, then a sleep
// that grows from kMinMicros to kMaxMicros until the next test.
//
// Thread safety: a pausa belongs to one thread; espera is called by the one
// thread that may call MPI at the time (entorn.h).
#ifndef MPI_ESPERA_H_
#define MPI_ESPERA_H_

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace trameliquorvand_mpi {

// A bounded backoff: dorm() sleeps, each time twice as long as the last up
// to `maxim` microseconds (kMaxMicros unless told); reinicia() starts again
// from kMinMicros.
class pausa {
 public:
  static constexpr int kMinMicros = 10;
  static constexpr int kMaxMicros = 1000;
  explicit pausa(int maxim = kMaxMicros) : maxim_(maxim) {}
  void reinicia() { micros_ = kMinMicros; }
  void dorm() {
    std::this_thread::sleep_for(std::chrono::microseconds(micros_));
    micros_ = std::min(micros_ * 2, maxim_);
  }

 private:
  int maxim_;
  int micros_ = kMinMicros;
};

// Returns once fet() is true, asking it between the sleeps of a pausa that
// grows to `maxim` microseconds: a reply that comes while the thread sleeps
// waits at most that long.
template <typename F>
void espera_fins(F fet, int maxim = pausa::kMaxMicros) {
  pausa p(maxim);
  while (!fet()) p.dorm();
}

// Returns once the request r has completed, testing it between sleeps of
// at most `maxim` microseconds.
void espera(MPI_Request& r, int maxim = pausa::kMaxMicros);

}  // namespace trameliquorvand_mpi

#endif  // MPI_ESPERA_H_
