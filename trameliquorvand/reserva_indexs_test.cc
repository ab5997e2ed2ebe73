// The reserve of indexes: it hands out indexes of its own, each once until
// it is given back, takes back those given back from any thread, and hands
// them out again before it asks for more memory.
#include "trameliquorvand/reserva_indexs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <set>
#include <thread>
#include <vector>

namespace trameliquorvand {
namespace {

using index = reserva_indexs::index;

TEST(ReservaIndexs, HandsOutDistinctIndexesOfItsOwnAndReusesThoseGivenBack) {
  constexpr int kIndexs = 1000;
  reserva_indexs r;
  std::set<index*> primers;
  for (int k = 0; k < kIndexs; ++k) {
    index* d = r.obte();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->propietari, &r);
    EXPECT_TRUE(primers.insert(d).second) << "handed out twice";
  }
  // Given back from another thread, as a receiver does.
  std::thread([&] {
    for (index* d : primers) reserva_indexs::torna(d);
  }).join();
  // Handed out again: all but the few still free in the last block came
  // back.
  int reusats = 0;
  std::set<index*> segons;
  for (int k = 0; k < kIndexs; ++k) {
    index* d = r.obte();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(segons.insert(d).second) << "handed out twice";
    reusats += static_cast<int>(primers.count(d));
  }
  EXPECT_GE(reusats, kIndexs - 8);
}

TEST(ReservaIndexs, IndexesGivenBackWhileTheOwnerTakesAreNeverHandedOutTwice) {
  // The owner hands each index to a receiver thread, which gives it back;
  // an index handed out while still out would be seen in use.
  constexpr int kVoltes = 100000;
  reserva_indexs r;
  std::atomic<index*> enviat{nullptr};
  std::atomic<bool> fi{false};
  std::thread receptor([&] {
    while (!fi.load(std::memory_order_acquire)) {
      index* d = enviat.exchange(nullptr, std::memory_order_acq_rel);
      if (d == nullptr) continue;
      EXPECT_EQ(d->mida, 1);
      d->mida = 0;
      reserva_indexs::torna(d);
    }
  });
  for (int k = 0; k < kVoltes; ++k) {
    index* d = r.obte();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mida, 0) << "still out";
    d->mida = 1;
    while (enviat.load(std::memory_order_acquire) != nullptr)
      std::this_thread::yield();
    enviat.store(d, std::memory_order_release);
  }
  while (enviat.load(std::memory_order_acquire) != nullptr)
    std::this_thread::yield();
  fi.store(true, std::memory_order_release);
  receptor.join();
}

}  // namespace
}  // namespace trameliquorvand
