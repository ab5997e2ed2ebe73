// The agents' thread handle and its small-stack starter.
#include "trameliquorvand/fil.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace trameliquorvand
