/*
 * Times how long a value takes to pass between two pinned threads that spin on one shared atomic
 * counter. The counter's parity says whose turn it is, so each thread writes only on its own turn.
 * One function picks the processors; another takes the median of five rounds.
 */
#include "bench/linia.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace bench {
namespace {

void fixa(int c) {
  cpu_set_t u;
  CPU_ZERO(&u);
  CPU_SET(c, &u);
  pthread_setaffinity_np(pthread_self(), sizeof u, &u);
}

// One round: `viatges` round trips; returns the seconds they took.
double ronda(int a, int b, int viatges) {
  // Odd: the other thread's turn; even: this one's; -1: stop.
  alignas(64) std::atomic<std::int64_t> torn{0};
  std::thread altre([&] {
    fixa(b);
    // Waits for 1 and answers 2, waits for 3 and answers 4, and so on.
    for (std::int64_t t = 1;; t += 2) {
      std::int64_t v;
      while ((v = torn.load(std::memory_order_acquire)) != t && v != -1) {
      }
      if (v == -1) return;
      torn.store(t + 1, std::memory_order_release);
    }
  });
  fixa(a);
  // The other thread's start-up is not timed: one round trip first.
  torn.store(1, std::memory_order_release);
  while (torn.load(std::memory_order_acquire) != 2) {
  }
  const auto t0 = std::chrono::steady_clock::now();
  // Starts from the 2 left by the untimed trip: with viatges = 3, t is 2, 4, 6 and torn ends at 8.
  for (std::int64_t t = 2; t < 2 + 2 * static_cast<std::int64_t>(viatges);
       t += 2) {
    torn.store(t + 1, std::memory_order_release);
    while (torn.load(std::memory_order_acquire) != t + 2) {
    }
  }
  const auto t1 = std::chrono::steady_clock::now();
  // Without this the other thread would spin for the next odd value and join() would never return.
  torn.store(-1, std::memory_order_release);
  altre.join();
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

std::optional<std::pair<int, int>> dos_processadors() {
  cpu_set_t s;
  CPU_ZERO(&s);
  if (sched_getaffinity(0, sizeof s, &s) != 0) return std::nullopt;
  int trobats[2];
  int n = 0;
  for (int c = 0; c < CPU_SETSIZE && n < 2; ++c)
    if (CPU_ISSET(c, &s)) trobats[n++] = c;
  if (n < 2) return std::nullopt;
  return std::pair{trobats[0], trobats[1]};
}

double viatge_linia_ns(int a, int b, int viatges) {
  cpu_set_t abans;
  pthread_getaffinity_np(pthread_self(), sizeof abans, &abans);
  std::vector<double> ns;
  // A round trip is two trips: 0.01 s for 100,000 round trips gives 50 ns.
  for (int r = 0; r < 5; ++r) ns.push_back(ronda(a, b, viatges) * 1e9 / (2.0 * viatges));
  // ronda() left the calling thread pinned to a.
  pthread_setaffinity_np(pthread_self(), sizeof abans, &abans);
  std::sort(ns.begin(), ns.end());
  return ns[2];
}

}  // namespace bench
