// The message record: a copy carries every field and shares the route record,
// also through the message list; the route record reads as an array 1..N of
// 0 and 1.
#include "trameliquorvand/missatge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <vector>

namespace trameliquorvand {
namespace {

// Every element of the record 1..ultim() in order.
std::vector<std::int32_t> valors(const taula_rec& t) {
  std::vector<std::int32_t> v;
  for (std::int32_t k = t.primer(); k <= t.ultim(); ++k) v.push_back(t(k));
  return v;
}

missatge exemple(tr rec) {
  missatge m;
  m.font = 3;
  m.desti = 5;
  m.origen = true;
  posa_rec(m, rec);
  m.dist_max = 1234567890123;
  return m;
}

TEST(CopiarMissatge, CopiesEveryField) {
  const tr rec = obte_rec(5);
  const missatge e1 = exemple(rec);
  missatge e2;
  copiar_missatge(e1, e2);
  EXPECT_EQ(e2.font, 3);
  EXPECT_EQ(e2.desti, 5);
  EXPECT_TRUE(e2.origen);
  EXPECT_EQ(rec_de(e2), rec);
  EXPECT_EQ(e2.dist_max, 1234567890123);
  torna_rec(rec);
}

TEST(CopiarMissatge, ACopySharesTheRouteRecord) {
  const tr rec = obte_rec(5);
  missatge e1 = exemple(rec), e2;
  copiar_missatge(e1, e2);
  taula_de(rec_de(e2)).marca(4);
  EXPECT_EQ(taula_de(rec_de(e1))(4), 1);
  EXPECT_EQ(valors(taula_de(rec_de(e1))), (std::vector<std::int32_t>{0, 0, 0, 1, 0}));
  // Giving the copy a record of its own leaves the original's alone.
  const tr altre = obte_rec(5);
  posa_rec(e2, altre);
  taula_de(rec_de(e2)).marca(2);
  EXPECT_EQ(rec_de(e1), rec);
  EXPECT_EQ(valors(taula_de(rec)), (std::vector<std::int32_t>{0, 0, 0, 1, 0}));
  torna_rec(altre);
  torna_rec(rec);
}

// A message taken out of a mailbox still shares the record of the one put in.
TEST(CopiarMissatge, TheListCopiesShareTheRecordToo) {
  std::ostringstream avisos;
  llista_missatge bustia(avisos);
  const tr rec = obte_rec(3);
  bustia.insertar(exemple(rec));
  bustia.principi();
  missatge tret;
  bustia.consulta(tret);
  EXPECT_EQ(tret.font, 3);
  EXPECT_EQ(tret.dist_max, 1234567890123);
  taula_de(rec_de(tret)).marca(3);
  EXPECT_EQ(taula_de(rec)(3), 1);
  torna_rec(rec);
  EXPECT_EQ(avisos.str(), "");
}

TEST(TaulaRec, ANewRecordIsAllZerosOver1ToN) {
  taula_rec t(4);
  EXPECT_EQ(t.primer(), 1);
  EXPECT_EQ(t.ultim(), 4);
  EXPECT_EQ(valors(t), (std::vector<std::int32_t>{0, 0, 0, 0}));
}

TEST(TaulaRec, MarkingSetsOnlyThatElementAndRepeatingChangesNothing) {
  taula_rec t(6);
  t.marca(1);
  t.marca(6);
  t.marca(3);
  EXPECT_EQ(valors(t), (std::vector<std::int32_t>{1, 0, 1, 0, 0, 1}));
  t.marca(3);
  t.marca(1);
  EXPECT_EQ(valors(t), (std::vector<std::int32_t>{1, 0, 1, 0, 0, 1}));
}

TEST(TaulaRec, ClearingAllSetsEveryElementBackToZero) {
  taula_rec t(5);
  for (std::int32_t k : {2, 2, 5, 1}) t.marca(k);
  t.esborra_tot();
  EXPECT_EQ(valors(t), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
  // The record is usable again after clearing.
  t.marca(5);
  EXPECT_EQ(valors(t), (std::vector<std::int32_t>{0, 0, 0, 0, 1}));
  t.esborra_tot();
  t.esborra_tot();
  EXPECT_EQ(valors(t), (std::vector<std::int32_t>{0, 0, 0, 0, 0}));
}

// Records from the pool come all zeros, whatever they held before, and go
// back from any thread: one thread takes many, another gives them back, and
// the first takes them again.
TEST(TaulaRec, PooledRecordsComeCleanAndTravelBetweenThreads) {
  std::vector<tr> presos;
  for (int i = 0; i < 300; ++i) {
    tr r = obte_rec(6);
    ASSERT_EQ(valors(taula_de(r)), std::vector<std::int32_t>(6, 0));
    taula_de(r).marca(1 + i % 6);
    presos.push_back(r);
  }
  std::sort(presos.begin(), presos.end());
  EXPECT_EQ(std::adjacent_find(presos.begin(), presos.end()), presos.end())
      << "a record handed out twice";
  std::thread([&] {
    for (tr r : presos) torna_rec(r);
  }).join();
  torna_rec(kSenseRec);
  for (int i = 0; i < 300; ++i) {
    tr r = obte_rec(3);
    EXPECT_EQ(taula_de(r).ultim(), 3);
    EXPECT_EQ(valors(taula_de(r)), std::vector<std::int32_t>(3, 0));
    torna_rec(r);
  }
}

// A message's marks: the first one held in the message, the others in a
// record from the pool, all cleared at once.
TEST(MarquesDelMissatge, MarkReadAndClearAcrossTheFirstMarkAndTheRecord) {
  missatge e;
  auto totes = [&e] {
    std::vector<std::int32_t> v;
    for (std::int32_t k = 1; k <= 5; ++k) v.push_back(marcat(e, k));
    return v;
  };
  EXPECT_EQ(totes(), std::vector<std::int32_t>(5, 0));
  marca(e, 4, 5);
  EXPECT_EQ(rec_de(e), kSenseRec) << "one mark needs no record";
  marca(e, 4, 5);
  EXPECT_EQ(rec_de(e), kSenseRec) << "marking it again changes nothing";
  marca(e, 2, 5);
  EXPECT_EQ(rec_de(e), kSenseRec) << "nor does a second";
  marca(e, 2, 5);
  EXPECT_EQ(totes(), (std::vector<std::int32_t>{0, 1, 0, 1, 0}));
  marca(e, 5, 5);
  ASSERT_NE(rec_de(e), kSenseRec) << "the third takes a record";
  EXPECT_EQ(totes(), (std::vector<std::int32_t>{0, 1, 0, 1, 1}));
  EXPECT_EQ(valors(taula_de(rec_de(e))),
            (std::vector<std::int32_t>{0, 1, 0, 0, 1}))
      << "the record holds the marks after the first";
  missatge copia;
  copiar_missatge(e, copia);
  EXPECT_EQ(rec_de(copia), rec_de(e));
  esborra_marques(e);
  EXPECT_EQ(rec_de(e), kSenseRec);
  EXPECT_EQ(totes(), std::vector<std::int32_t>(5, 0));
  marca(e, 1, 5);
  EXPECT_EQ(totes(), (std::vector<std::int32_t>{1, 0, 0, 0, 0}));
}

TEST(TaulaRec, MarksBeyondWhatTheMessageHoldsGoToTheRecord) {
  // A second mark too large for the message itself, and marks of a message
  // whose record names it (a run that records its hops).
  constexpr std::int32_t kGran = static_cast<std::int32_t>(kMaxRestaMarques) + 1;
  missatge e;
  marca(e, 7, kGran);
  marca(e, kGran, kGran);
  ASSERT_NE(rec_de(e), kSenseRec);
  EXPECT_EQ(marcat(e, kGran), 1);
  EXPECT_EQ(marcat(e, 7), 1);
  EXPECT_EQ(marcat(e, kGran - 1), 0);
  esborra_marques(e);
  EXPECT_EQ(rec_de(e), kSenseRec);
  EXPECT_EQ(marcat(e, kGran), 0);

  missatge numerat;
  const tr r = obte_rec(5, 42);
  posa_rec(numerat, r);
  marca(numerat, 3, 5);
  marca(numerat, 4, 5);
  EXPECT_EQ(rec_de(numerat), r);
  EXPECT_EQ(valors(taula_de(r)), (std::vector<std::int32_t>{0, 0, 0, 1, 0}));
  esborra_marques(numerat);
  EXPECT_EQ(rec_de(numerat), r) << "it names the message: kept";
  EXPECT_EQ(numero_missatge(numerat), 42);
  EXPECT_EQ(marcat(numerat, 4), 0);
  EXPECT_EQ(marcat(numerat, 3), 0);
  // Its route over, the record goes back all the same: this thread's pool
  // hands out the record it was last given first.
  marca(numerat, 2, 5);
  deixa_rec(numerat);
  EXPECT_EQ(rec_de(numerat), kSenseRec);
  EXPECT_EQ(numero_missatge(numerat), 0);
  EXPECT_EQ(marcat(numerat, 2), 0);
  const tr altre = obte_rec(5);
  EXPECT_EQ(altre, r) << "the record was not given back";
  EXPECT_EQ(taula_de(altre).missatge(), 0);
  torna_rec(altre);
}

TEST(TaulaRec, ASingleNodeRecord) {
  taula_rec t(1);
  EXPECT_EQ(t.ultim(), 1);
  EXPECT_EQ(t(1), 0);
  t.marca(1);
  EXPECT_EQ(t(1), 1);
}

}  // namespace
}  // namespace trameliquorvand
