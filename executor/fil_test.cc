// The executors' thread handle, its small-stack starter and the batch policy.
#include "executor/fil.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace execucio {
namespace {

TEST(Fil, ThePosixStarterRunsTheBodyWithTheChosenStack) {
  std::atomic<bool> fet{false};
  std::size_t pila = 0;
  fil f = inicia_fil_pila_petita([&] {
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
  EXPECT_GE(pila, kMidaPila);
  EXPECT_LT(pila, 2 * kMidaPila);
#endif
}

TEST(Fil, HandlesMoveAndAcceptAStdThread) {
  std::atomic<int> fets{0};
  std::vector<fil> fils;
  for (int i = 0; i < 4; ++i) {
    fils.push_back(inicia_fil_pila_petita([&] { ++fets; }));
    fils.push_back(std::thread([&] { ++fets; }));
  }
  fil mogut = std::move(fils.front());
  EXPECT_FALSE(fils.front().joinable());
  mogut.join();
  for (fil& f : fils)
    if (f.joinable()) f.join();
  EXPECT_EQ(fets, 8);
}

// A POSIX thread's body, and what it holds, is destroyed by the join, on
// the joining thread, not at the thread's end: a thread that never used the
// allocator would make its first use of it there.
TEST(Fil, TheJoinDestroysTheBodyOnTheJoiningThread) {
  struct testimoni {
    std::thread::id* on;
    ~testimoni() { *on = std::this_thread::get_id(); }
  };
  std::thread::id on;
  std::atomic<bool> corregut{false};
  {
    auto t = std::make_shared<testimoni>(testimoni{&on});
    fil f = inicia_fil_pila_petita([t, &corregut] { corregut = true; });
    t.reset();
    f.join();
    EXPECT_TRUE(corregut);
  }
  EXPECT_EQ(on, std::this_thread::get_id());
}

// A joined thread's stack goes to the next thread started: starting and
// joining threads one after another keeps using the same slot.
TEST(Fil, AJoinedThreadsStackIsReused) {
  std::vector<std::uintptr_t> on;
  for (int i = 0; i < 3; ++i) {
    std::uintptr_t a = 0;
    fil f = inicia_fil_pila_petita([&a] {
      int local = 0;
      a = reinterpret_cast<std::uintptr_t>(&local);
    });
    f.join();
    on.push_back(a);
  }
  for (std::uintptr_t a : on) {
    const std::uintptr_t d = a > on[0] ? a - on[0] : on[0] - a;
    EXPECT_LT(d, kMidaPila);
  }
}

#if defined(__linux__) && defined(__GLIBC__)
// The permissions of the mapping that holds address a, from /proc/self/maps
// ("rw-p", "---p"...), or "" when none holds it.
std::string permisos(std::uintptr_t a) {
  std::ifstream maps("/proc/self/maps");
  std::string linia;
  while (std::getline(maps, linia)) {
    std::uintptr_t ini = 0, fi = 0;
    char perm[5] = {};
    if (std::sscanf(linia.c_str(), "%lx-%lx %4s", &ini, &fi, perm) == 3 &&
        a >= ini && a < fi)
      return perm;
  }
  return "";
}

// Below each agent's stack lies a page nobody may touch, so running off the
// end of a stack faults instead of writing over the next agent's.
TEST(Fil, EachStackHasAGuardPageBelowIt) {
  std::uintptr_t baix = 0;
  std::size_t mida = 0;
  fil f = inicia_fil_pila_petita([&] {
    pthread_attr_t a;
    void* p = nullptr;
    if (pthread_getattr_np(pthread_self(), &a) == 0) {
      pthread_attr_getstack(&a, &p, &mida);
      pthread_attr_destroy(&a);
    }
    baix = reinterpret_cast<std::uintptr_t>(p);
  });
  f.join();
  ASSERT_NE(baix, 0u);
  EXPECT_EQ(permisos(baix), "rw-p");
  EXPECT_EQ(permisos(baix + mida - 1), "rw-p");
  EXPECT_EQ(permisos(baix - 1), "---p");
}
#endif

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
}  // namespace execucio
