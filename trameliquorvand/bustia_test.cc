// The mailbox: what it hands its owner, in the order of the list's cursor
// rule, whether the messages come one by one, in runs or in runs with
// indexes, with the emptied entries kept by the owner or not, and that with
// senders on many threads every message is taken exactly once.
#include "trameliquorvand/bustia.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace trameliquorvand {
namespace {

// A hand-off from the agent that owns `remitent`, in an entry of its own,
// as an agent makes one: true when b's intake was empty.
bool posa_de(bustia& b, const missatge& e, bustia& remitent,
             bustia::comu& comu) {
  bustia::entrada* n = remitent.prepara(e, comu);
  return b.posa_tanda(n, n);
}

// Plays `passos` on a mailbox and on a bare list used as the mailbox's
// cursor rule says (insert each arrival; take = principi, consulta,
// esborrar), and returns the sources of the messages each took, in order.
// A digit is an arrival from that source, '.' a take, '*' 70 arrivals
// (more than a block of entries) with sources 10 to 79. The digits between
// '(' and ')' are held back by one sender and handed in as one run at ')'
// (with an index of its entries from four on); '#' is 50 runs of 8 arrivals
// (sources 10 to 17), each followed by three takes, so that the sender's
// indexes go round; '@' one run of 40 (sources 20 to 59), three indexes.
// Every hand-off must say whether it found the intake empty. With
// `amb_buides` each take asks for the emptied entry, which must hold the
// message taken and be out at most once; every other one is kept out until
// the end, the rest given back at once.
std::pair<std::vector<std::int32_t>, std::vector<std::int32_t>> juga(
    const std::string& passos, bool amb_buides = false) {
  std::ostringstream avisos;
  bustia::comu comu(avisos);
  bustia b;
  bustia remitent;  // its entries carry the odd-numbered arrivals
  llista_missatge model(avisos);
  std::vector<std::int32_t> de_bustia, de_model;
  bool buida = true;  // the intake, as the model sees it
  bool retenint = false;
  bustia::entrada* cap = nullptr;
  bustia::entrada* cua = nullptr;
  std::vector<missatge> retinguts;
  auto arriba = [&](std::int32_t font) {
    missatge e;
    e.font = font;
    if (retenint) {
      bustia::entrada* n = remitent.prepara(e, comu);
      n->seguent = cap;
      cap = n;
      if (cua == nullptr) cua = n;
      retinguts.push_back(e);
      return;
    }
    EXPECT_EQ(font % 2 == 1 ? posa_de(b, e, remitent, comu) : b.posa(e, comu),
              buida);
    buida = false;
    model.insertar(e);
  };
  auto entra_tanda = [&] {
    retenint = false;
    EXPECT_EQ(b.posa_tanda_indexada(cap, cua,
                                    static_cast<int>(retinguts.size()),
                                    remitent.indexs(comu)),
              buida);
    buida = false;
    for (const missatge& e : retinguts) model.insertar(e);
    cap = cua = nullptr;
    retinguts.clear();
  };
  std::set<bustia::entrada*> fora;  // emptied entries not given back
  auto pren = [&] {
    missatge e;
    buida = true;  // a take moves the whole intake into the list
    bustia::entrada* n = nullptr;
    if (b.pren(e, comu, amb_buides ? &n : nullptr)) {
      de_bustia.push_back(e.font);
      if (amb_buides) {
        EXPECT_NE(n, nullptr);
        if (n != nullptr) {
          EXPECT_EQ(n->info.font, e.font);
          EXPECT_TRUE(fora.insert(n).second) << "an entry out twice";
          if (de_bustia.size() % 2 == 0) {
            fora.erase(n);
            b.torna_entrada(n, comu);
          }
        }
      }
    }
    EXPECT_TRUE(amb_buides || n == nullptr);
    if (!model.buida()) {
      model.principi();
      model.consulta(e);
      model.esborrar();
      de_model.push_back(e.font);
    }
  };
  for (char c : passos) {
    if (c == '(') {
      retenint = true;
    } else if (c == ')') {
      entra_tanda();
    } else if (c == '@') {
      retenint = true;
      for (std::int32_t f = 20; f < 60; ++f) arriba(f);
      entra_tanda();
    } else if (c == '#') {
      for (int k = 0; k < 50; ++k) {
        retenint = true;
        for (std::int32_t f = 10; f < 18; ++f) arriba(f);
        entra_tanda();
        for (int t = 0; t < 3; ++t) pren();
      }
    } else if (c == '*') {
      for (std::int32_t k = 10; k < 80; ++k) arriba(k);
    } else if (c != '.') {
      arriba(c - '0');
    } else {
      pren();
    }
  }
  for (bustia::entrada* n : fora) b.torna_entrada(n, comu);
  EXPECT_EQ(avisos.str(), "");
  return {de_bustia, de_model};
}

TEST(Bustia, TakesInTheOrderOfTheListsCursorRule) {
  const std::vector<std::pair<std::string, std::vector<std::int32_t>>> casos = {
      {"..", {}},                      // empty: nothing to take
      {"1.", {1}},                     // a lone arrival
      {"12.3..", {1, 3, 2}},           // newer arrivals before older ones
      {"123..45...", {1, 2, 4, 5, 3}},
      {"1.2.3.4.", {1, 2, 3, 4}},
      {"123.45....", {1, 4, 5, 2, 3}},  // a batch while older ones wait
      {"1234.....", {1, 2, 3, 4}},     // a batch, then more takes than messages
      {"12.34.5.6..", {1, 3, 5, 6, 4}},
      // Runs handed in at once land as their hand-offs one by one would.
      {"(123)...", {1, 2, 3}},
      {"1(23).4...", {1, 4, 2, 3}},
      {"12.(34)5....", {1, 3, 4, 5, 2}},
      {"(1).(2)(34)...", {1, 2, 3, 4}},
      // From four on a run goes in with an index of its entries.
      {"(1234).....", {1, 2, 3, 4}},
      {"12.(3456)7.......", {1, 3, 4, 5, 6, 7, 2}},
      {"(1234)5(6789).3.........", {1, 3, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  // The owner that keeps the emptied entries takes the same messages.
  for (const bool amb_buides : {false, true}) {
    SCOPED_TRACE(amb_buides ? "emptied entries kept"
                            : "entries to the reserve");
    for (const auto& [passos, esperat] : casos) {
      SCOPED_TRACE(passos);
      const auto [de_bustia, de_model] = juga(passos, amb_buides);
      EXPECT_EQ(de_model, esperat) << "the model itself";
      EXPECT_EQ(de_bustia, esperat);
    }
    // Batches beyond a block of entries, between and around other arrivals.
    for (const std::string& passos :
         {"*" + std::string(70, '.'), "1*." + std::string(5, '.') + "2*" +
                                          std::string(150, '.'),
          "1#" + std::string(300, '.') + "(2345)." + "#" +
              std::string(300, '.'),
          "1.2@.3@" + std::string(90, '.')}) {
      const auto [de_bustia, de_model] = juga(passos, amb_buides);
      EXPECT_EQ(de_bustia, de_model);
      EXPECT_GE(de_model.size(), 70u);
    }
  }
}


// Arrivals from outside the agents through a lot of entries (the link of a
// run spread over processes): the entries ceded on the thread are used
// before the shared ones, and every message is taken as posa() hands it.
TEST(Bustia, AnArrivalsLotUsesTheEntriesCededOnItsThreadFirst) {
  std::ostringstream avisos;
  bustia::comu comu(avisos);
  bustia b;
  bustia cedent;
  bustia remitent;
  // The ceding agent empties a lot's worth of entries an agent handed it
  // (none of the shared ones) and cedes 10 of them: fewer than a lot, so
  // they wait on this thread.
  missatge e;
  for (std::int32_t k = 0; k < bustia::kCedidesPerLot; ++k) {
    e.font = k;
    posa_de(cedent, e, remitent, comu);
    ASSERT_TRUE(cedent.pren(e, comu));
  }
  auto externes_buides = [&] {
    base::bloqueig l(comu.mutex_externs);
    return comu.externes.buida();
  };
  for (int k = 0; k < 10; ++k) cedent.cedeix_entrada(comu);
  ASSERT_TRUE(externes_buides());
  bustia::lot_externes lot;
  std::vector<std::int32_t> esperat, pres;
  for (std::int32_t k = 0; k < 10; ++k) {
    e.font = 100 + k;
    EXPECT_EQ(b.posa(e, lot, comu), k == 0);
    esperat.push_back(e.font);
  }
  // Had the lot not taken the 10, ceding the rest would fill a lot on
  // this thread, which goes to the shared entries.
  for (int k = 10; k < bustia::kCedidesPerLot; ++k)
    cedent.cedeix_entrada(comu);
  EXPECT_TRUE(externes_buides()) << "the ceded entries were not used";
  // Past them, lots from the shared entries, more than one block of them.
  for (std::int32_t k = 0; k < 150; ++k) {
    e.font = 200 + k;
    b.posa(e, lot, comu);
    esperat.push_back(e.font);
  }
  while (b.pren(e, comu)) pres.push_back(e.font);
  EXPECT_EQ(pres, esperat);
  EXPECT_EQ(avisos.str(), "");
}

// Senders on threads of their own, each the owner of a mailbox whose entries
// and indexes it hands its runs in with, as agents on other workers do,
// and one more thread handing in single messages from outside the agents;
// the owner takes while they send. Every message is taken exactly once, and
// a hand-off that finds the intake empty says so.
TEST(Bustia, ConcurrentSendersEachMessageIsTakenExactlyOnce) {
  constexpr int kRemitents = 4;
  constexpr int kPerRemitent = 20000;
  constexpr int kTotal = (kRemitents + 1) * kPerRemitent;
  std::ostringstream avisos;
  bustia::comu comu(avisos);
  bustia b;
  std::vector<std::unique_ptr<bustia>> remitents;
  for (int r = 0; r < kRemitents; ++r)
    remitents.push_back(std::make_unique<bustia>());
  std::atomic<int> buides{0};  // hand-offs that found the intake empty
  std::vector<std::thread> fils;
  for (int r = 0; r < kRemitents; ++r)
    fils.emplace_back([&, r] {
      bustia& propia = *remitents[static_cast<std::size_t>(r)];
      // Runs of 1 to 40, so some go in with indexes and some without.
      for (int n = 0, mida = 1; n < kPerRemitent; mida = mida % 40 + 1) {
        bustia::entrada* cap = nullptr;
        bustia::entrada* cua = nullptr;
        int k = 0;
        for (; k < mida && n < kPerRemitent; ++k, ++n) {
          missatge e;
          e.font = r;
          e.desti = n;
          bustia::entrada* x = propia.prepara(e, comu);
          x->seguent = cap;
          cap = x;
          if (cua == nullptr) cua = x;
        }
        if (b.posa_tanda_indexada(cap, cua, k, propia.indexs(comu)))
          buides.fetch_add(1);
      }
    });
  fils.emplace_back([&] {
    for (int n = 0; n < kPerRemitent; ++n) {
      missatge e;
      e.font = kRemitents;
      e.desti = n;
      if (b.posa(e, comu)) buides.fetch_add(1);
    }
  });
  std::vector<std::vector<bool>> vists(
      kRemitents + 1, std::vector<bool>(kPerRemitent, false));
  int presos = 0;
  int repetits = 0;
  int mirades_buides = 0;  // looks that found nothing, then did
  bool buida = true;
  while (presos < kTotal) {
    missatge e;
    if (!b.pren(e, comu)) {
      buida = true;
      std::this_thread::yield();
      continue;
    }
    if (buida) ++mirades_buides;
    buida = false;
    std::vector<bool>& de_font = vists[static_cast<std::size_t>(e.font)];
    const auto n = static_cast<std::size_t>(e.desti);
    if (de_font[n]) ++repetits;
    de_font[n] = true;
    ++presos;
  }
  for (std::thread& f : fils) f.join();
  missatge e;
  EXPECT_FALSE(b.pren(e, comu));
  EXPECT_EQ(repetits, 0);
  // Each time the owner found the mailbox empty and then a message, some
  // hand-off since had found the intake empty: the one that woke it.
  EXPECT_GE(buides.load(), mirades_buides);
  EXPECT_EQ(avisos.str(), "");
}

}  // namespace
}  // namespace trameliquorvand
