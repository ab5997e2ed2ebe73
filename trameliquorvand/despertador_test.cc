// The waker: owners parked in their mailboxes wake when a busy sender's wake
// goes through it, many mailboxes queued at once all wake, and atura() ends
// it whether or not it sleeps.
#include "trameliquorvand/despertador.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "trameliquorvand/consola.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/node.h"

namespace trameliquorvand {
namespace {

struct entorn_sim {
  aleatori::generador random{1};
  std::ostringstream sortida;
  std::istringstream text;
  entrada_consola entrada{text};
  llegir_fitxer::sistema_memoria fitxers;
  estat_simulacio sim{100, 8, 1, random, sortida, entrada, fitxers};
};

TEST(Despertador, StopsWhetherOrNotItSleeps) {
  despertador d;
  d.atura();
  d.executa();  // returns at once: stopped and nothing queued
  despertador e;
  std::thread t([&] { e.executa(); });
  e.atura();
  t.join();
}

// Hand-offs from outside the agents count as busy senders: every wake they
// owe goes through the waker. Eight owners park; each is handed messages in
// turn; each must wake for every one of them.
TEST(Despertador, WakesEveryOwnerABusySenderHandsTo) {
  entorn_sim x;
  despertador d;
  constexpr int kBustiesCount = 8;
  constexpr int kPerBustia = 200;
  std::vector<std::unique_ptr<bustia>> b;
  for (int i = 0; i < kBustiesCount; ++i)
    b.push_back(std::make_unique<bustia>(x.sortida, &d));
  std::thread waker([&] { d.executa(); });
  std::latch fets(kBustiesCount);
  std::vector<int> rebuts(kBustiesCount, 0);
  std::vector<std::thread> owners;
  for (int i = 0; i < kBustiesCount; ++i)
    owners.emplace_back([&, i] {
      missatge m;
      while (rebuts[i] < kPerBustia && b[i]->agafa(m, x.sim)) ++rebuts[i];
      fets.count_down();
    });
  missatge m;
  for (int k = 0; k < kPerBustia; ++k)
    for (auto& bi : b) bi->rep(m);
  fets.wait();
  for (auto& o : owners) o.join();
  d.atura();
  waker.join();
  for (int i = 0; i < kBustiesCount; ++i) EXPECT_EQ(rebuts[i], kPerBustia);
}

}  // namespace
}  // namespace trameliquorvand
