#include "tools/experimenta/agregats.h"

#include <gtest/gtest.h>

#include <vector>

namespace ex = experimenta;

namespace {

using trameliquorvand::resum_execucio;

resum_execucio execucio(resum_execucio::estat e, std::int64_t lliurats,
                        std::int64_t salts, std::int64_t maxima) {
  resum_execucio r;
  r.resultat = e;
  r.lliurats = lliurats;
  r.salts = salts;
  r.distancia_maxima = maxima;
  return r;
}

TEST(AgregatsTest, UnaConfiguracioCompteCadaExecucio) {
  using estat = resum_execucio::estat;
  ex::agregat a;
  ex::afegeix_execucio(a, execucio(estat::ok, 4, 10, 6), 0.5);
  ex::afegeix_execucio(a, execucio(estat::refusat, 0, 0, 0), 9.0);
  ex::afegeix_execucio(a, execucio(estat::ok, 0, 0, 0), 0.25);  // none sent
  ex::afegeix_execucio(a, execucio(estat::ok, 2, 3, 2), 0.25);
  EXPECT_EQ(a.execucions, 4);
  EXPECT_EQ(a.refusades, 1);
  // A run that delivered nothing has hops but no distance.
  EXPECT_EQ(a.distancies, (std::vector<double>{2.5, 1.5}));
  EXPECT_EQ(a.salts, (std::vector<double>{10, 0, 3}));
  EXPECT_EQ(a.distancia_maxima, 6);
  EXPECT_EQ(a.salts_total, 13);
  EXPECT_DOUBLE_EQ(a.segons, 1.0);  // a refused run's time is not counted
}

using files = std::vector<trameliquorvand::resum_execucio::fila>;

// Two runs of 3 nodes; loads (messages passed on) 0, 1, 3 and 0, 3, 5;
// ranks 0 (an isolated node), 2, 2 and 0, 2, 4.
ex::carrega_protocol dues_execucions() {
  ex::carrega_protocol c;
  ex::afegeix_carregues(c, files{{0, 1, 0, 0, 0}, {2, 2, 0, 1, 0}, {2, 3, 0, 3, 0}});
  ex::afegeix_carregues(c, files{{0, 1, 0, 0, 0}, {2, 2, 0, 3, 0}, {4, 3, 0, 5, 0}});
  return c;
}

TEST(AgregatsTest, CarregaPerRangSenseZeros) {
  const ex::carrega_protocol c = dues_execucions();
  EXPECT_EQ(c.execucions, 2);
  EXPECT_EQ(c.nodes, 6);
  // Rank 0 is left out; rank 2's mean is (1 + 3 + 3) / 3.
  EXPECT_EQ(ex::punts_carrega_rang(c),
            (std::vector<ex::punt_rang>{{2, 7.0 / 3.0, 3}, {4, 5.0, 1}}));
  // A rank whose nodes passed nothing on is left out too.
  ex::carrega_protocol buida;
  ex::afegeix_carregues(buida, files{{1, 1, 1, 0, 0}, {1, 2, 0, 0, 1}});
  EXPECT_TRUE(ex::punts_carrega_rang(buida).empty());
}

TEST(AgregatsTest, DistribucioComplementaria) {
  // Loads 0, 0, 1, 3, 3, 5 of 6 rows: 4 carried 1 or more, 3 carried 3 or
  // more, 1 carried 5; a load of 0 is left out.
  EXPECT_EQ(ex::punts_distribucio(dues_execucions()),
            (std::vector<ex::punt_distribucio>{
                {1, 4.0 / 6.0, 4}, {3, 3.0 / 6.0, 3}, {5, 1.0 / 6.0, 1}}));
}

TEST(AgregatsTest, DistanciaPerMissatgesIEscales) {
  std::vector<ex::agregat> a(3);
  a[0].distancies = {2.0, 4.0};
  a[2].distancies = {30.0};  // a[1]: no run delivered
  const auto punts = ex::punts_distancia({10, 20, 1000}, a);
  ASSERT_EQ(punts.size(), 2u);
  EXPECT_EQ(punts[0].missatges, 10);
  EXPECT_DOUBLE_EQ(punts[0].e.mitjana, 3.0);
  EXPECT_EQ(punts[0].e.n, 2u);
  EXPECT_EQ(punts[1].missatges, 1000);
  EXPECT_FALSE(punts[1].e.semiinterval);

  EXPECT_TRUE(ex::escala_log(std::vector<std::int32_t>{100, 10}));
  EXPECT_FALSE(ex::escala_log(std::vector<std::int32_t>{10, 99}));
  EXPECT_FALSE(ex::escala_log(std::vector<std::int32_t>{7}));
  EXPECT_TRUE(ex::escala_log(std::span<const ex::agregat>(a)));  // 2 to 30
  a[2].distancies = {19.9};
  EXPECT_FALSE(ex::escala_log(std::span<const ex::agregat>(a)));
  EXPECT_FALSE(ex::escala_log(std::span<const ex::agregat>()));
}

}  // namespace
