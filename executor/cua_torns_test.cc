// The run queue: first in, first out across its ring and its chain, for every
// way in and out, and steals of the front half from threads that race with
// the owner, none lost and none taken twice, and the agents ahead asked to
// fetch their lines.
#include "executor/cua_torns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <latch>
#include <thread>
#include <vector>

namespace execucio {
namespace {

struct agent_quiet final : agent {
  bool te_feina() const override { return false; }
};

// A queue with a model beside it: every call is made on both and the
// queue's answers must match the model's.
class CuaTorns : public ::testing::Test {
 protected:
  CuaTorns() : agents_(3 * cua_torns::kMidaAnell) {}

  agent* a(std::size_t k) { return &agents_[k]; }

  void posa(std::size_t k) {
    EXPECT_EQ(c_.posa(*a(k)), model_.size() + 1);
    model_.push_back(a(k));
  }
  // Agents [de, fins) as a chain.
  void posa_cadena(std::size_t de, std::size_t fins) {
    for (std::size_t k = de; k < fins; ++k)
      a(k)->exec.seguent = k + 1 < fins ? a(k + 1) : nullptr;
    EXPECT_EQ(c_.posa_cadena(a(de), a(fins - 1), fins - de),
              model_.size() + fins - de);
    for (std::size_t k = de; k < fins; ++k) model_.push_back(a(k));
  }
  void posa_tots(std::size_t de, std::size_t fins) {
    std::vector<agent*> v;
    for (std::size_t k = de; k < fins; ++k) v.push_back(a(k));
    EXPECT_EQ(c_.posa_tots(v), model_.size() + v.size());
    model_.insert(model_.end(), v.begin(), v.end());
  }
  void treu(std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) {
      ASSERT_FALSE(model_.empty());
      EXPECT_EQ(c_.treu(), model_.front());
      model_.erase(model_.begin());
    }
  }
  void roba(std::size_t maxim, std::size_t esperats) {
    std::array<agent*, cua_torns::kMaxRobats> presos{};
    ASSERT_EQ(c_.roba(presos, maxim), esperats);
    for (std::size_t k = 0; k < esperats; ++k)
      EXPECT_EQ(presos[k], model_[k]) << k;
    model_.erase(model_.begin(),
                 model_.begin() + static_cast<std::ptrdiff_t>(esperats));
  }
  void buida() {
    EXPECT_EQ(c_.mida(), model_.size());
    treu(model_.size());
    EXPECT_EQ(c_.treu(), nullptr);
    EXPECT_EQ(c_.mida(), 0u);
  }

  std::vector<agent_quiet> agents_;
  std::vector<agent*> model_;
  cua_torns c_;
};

TEST_F(CuaTorns, FirstInFirstOutWithinTheRing) {
  EXPECT_EQ(c_.treu(), nullptr);
  posa(0);
  posa_cadena(1, 4);
  posa_tots(4, 7);
  treu(2);
  posa(7);
  buida();
}

TEST_F(CuaTorns, WhatOverflowsTheRingWaitsBehindIt) {
  constexpr std::size_t n = cua_torns::kMidaAnell;
  // The ring wraps round: its front is not at slot 0 when it fills.
  posa_cadena(0, 10);
  treu(10);
  posa_cadena(10, 10 + n - 1);
  posa(n + 9);       // the last slot
  posa(n + 10);      // the chain from here on
  posa_tots(n + 11, n + 14);
  treu(n - 5);       // room in the ring again, yet the chain is not empty
  posa(n + 14);      // so this goes behind the chain
  posa_cadena(n + 15, n + 20);
  buida();
  posa(0);           // the ring again, once both are empty
  buida();
}

TEST_F(CuaTorns, AChainTooLongForTheRingStaysLinked) {
  posa(0);
  posa_cadena(1, 1 + cua_torns::kMidaAnell);
  posa(2 * cua_torns::kMidaAnell);
  buida();
}

TEST_F(CuaTorns, AStealTakesTheFrontHalfRoundedUp) {
  roba(SIZE_MAX, 0);  // empty
  posa_cadena(0, 7);
  roba(SIZE_MAX, 4);
  roba(SIZE_MAX, 2);
  roba(SIZE_MAX, 1);
  roba(SIZE_MAX, 0);
  posa_cadena(0, 100);
  roba(10, 10);  // at most `maxim`
  buida();
  // Never more than the buffer, however long the queue.
  posa_cadena(0, 3 * cua_torns::kMidaAnell);
  roba(SIZE_MAX, cua_torns::kMaxRobats);
  buida();
}

TEST_F(CuaTorns, AStealTakesFromTheRingBeforeTheChain) {
  constexpr std::size_t n = cua_torns::kMidaAnell;
  posa_cadena(0, n);
  posa_cadena(n, n + 600);  // the chain
  treu(n - 3);              // 3 left in the ring
  roba(SIZE_MAX, 3);        // only the ring's, the oldest
  roba(SIZE_MAX, 300);      // then from the chain
  roba(7, 7);
  buida();
}

// Thieves race the owner, which pushes and takes; every agent comes out
// exactly once.
TEST(CuaTornsFils, ThievesAndTheOwnerTakeEveryAgentOnce) {
  constexpr std::size_t kAgents = 20000;
  constexpr int kLladres = 3;
  std::vector<agent_quiet> agents(kAgents);
  std::vector<std::atomic<int>> vist(kAgents);
  auto index = [&](agent* a) {
    return static_cast<std::size_t>(static_cast<agent_quiet*>(a) -
                                    agents.data());
  };
  cua_torns c;
  std::atomic<bool> fet{false};
  std::latch comenca(kLladres + 1);
  std::vector<std::thread> lladres;
  for (int t = 0; t < kLladres; ++t) {
    lladres.emplace_back([&] {
      comenca.arrive_and_wait();
      std::array<agent*, cua_torns::kMaxRobats> presos{};
      for (;;) {
        const bool acabat = fet.load(std::memory_order_acquire);
        const std::size_t k = c.roba(presos, SIZE_MAX);
        for (std::size_t j = 0; j < k; ++j) vist[index(presos[j])]++;
        if (acabat && k == 0) return;
      }
    });
  }
  comenca.arrive_and_wait();
  for (std::size_t k = 0; k < kAgents; ++k) {
    c.posa(agents[k]);
    if (k % 3 == 0)
      if (agent* a = c.treu()) vist[index(a)]++;
  }
  fet.store(true, std::memory_order_release);
  for (std::thread& t : lladres) t.join();
  for (std::size_t k = 0; k < kAgents; ++k) EXPECT_EQ(vist[k].load(), 1) << k;
  EXPECT_EQ(c.mida(), 0u);
}

// Agents that note when they are asked to fetch their lines, by the order
// of every call any of them answers.
struct agent_anticipat final : agent {
  bool te_feina() const override { return false; }
  void anticipa(int etapa) const noexcept override {
    (etapa == 1 ? etapa1 : etapa0) = (*rellotge)++;
  }
  int* rellotge = nullptr;
  mutable int etapa1 = -1;
  mutable int etapa0 = -1;
  int pres = -1;
};

// Each agent in the ring is asked for its lines once per stage, stage 1
// first, both before its own take, as it comes within kAvantEtapa1 and then
// kAvantEtapa0 places of the front; the agents already that near at the
// first take are asked only for the stages still ahead of them.
TEST(CuaTornsAnticipa, EveryAgentIsAskedOncePerStageBeforeItsTurn) {
  constexpr std::size_t n = 40;
  int rellotge = 0;
  std::vector<agent_anticipat> agents(n);
  cua_torns c;
  for (agent_anticipat& a : agents) {
    a.rellotge = &rellotge;
    c.posa(a);
  }
  for (std::size_t k = 0; k < n; ++k) {
    agent* a = c.treu();
    ASSERT_EQ(a, &agents[k]);
    agents[k].pres = rellotge++;
  }
  for (std::size_t k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    const agent_anticipat& a = agents[k];
    if (k > cua_torns::kAvantEtapa1) {
      EXPECT_GE(a.etapa1, 0);
      EXPECT_LT(a.etapa1, a.etapa0);
    } else {
      EXPECT_EQ(a.etapa1, -1);
    }
    if (k > cua_torns::kAvantEtapa0)
      EXPECT_LT(a.etapa0, a.pres);
    else
      EXPECT_EQ(a.etapa0, -1);
  }
}

}  // namespace
}  // namespace execucio
