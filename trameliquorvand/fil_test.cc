// The agents' thread handle, its small-stack starter and the batch policy.
#include "trameliquorvand/fil.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace trameliquorvand {
namespace {

TEST(Fil, ThePosixStarterRunsTheBodyWithTheChosenStack) {
  std::atomic<bool> fet{false};
  std::size_t pila = 0;
  fil_agent f = inicia_fil_pila_petita([&] {
    fet = true;
#ifdef __GLIBC__
    pthread_attr_t a;
    if (pthread_getattr_np(pthread_self(), &a) == 0) {
      pthread_attr_getstacksize(&a, &pila);
      pthread_attr_destroy(&a);
    }
#endif
  });
  EXPECT_TRUE(f.joinable());
  f.join();
  EXPECT_FALSE(f.joinable());
  EXPECT_TRUE(fet);
#ifdef __GLIBC__
  EXPECT_GE(pila, kPilaAgent);
  EXPECT_LT(pila, 2 * kPilaAgent);
#endif
}

TEST(Fil, HandlesMoveAndAcceptAStdThread) {
  std::atomic<int> fets{0};
  std::vector<fil_agent> fils;
  for (int i = 0; i < 4; ++i) {
    fils.push_back(inicia_fil_pila_petita([&] { ++fets; }));
    fils.push_back(std::thread([&] { ++fets; }));
  }
  fil_agent mogut = std::move(fils.front());
  EXPECT_FALSE(fils.front().joinable());
  mogut.join();
  for (fil_agent& f : fils)
    if (f.joinable()) f.join();
  EXPECT_EQ(fets, 8);
}

#if defined(SCHED_BATCH)
// The calling thread alone becomes a batch thread; the thread that started
// it keeps its own policy.
TEST(Fil, PlanificaPerLotsChangesOnlyTheCallingThread) {
  const int abans = sched_getscheduler(0);
  int dins = -1;
  std::thread t([&] {
    planifica_per_lots();
    dins = sched_getscheduler(0);
  });
  t.join();
  EXPECT_EQ(dins, SCHED_BATCH);
  EXPECT_EQ(sched_getscheduler(0), abans);
}
#endif

}  // namespace
}  // namespace trameliquorvand
