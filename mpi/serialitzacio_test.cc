/*
 * Checks that requests and outcomes come back unchanged from their byte form, and that damaged
 * bytes are refused. Two builders fill the fields with telling values, igual compares two outcomes
 * field by field, and the last test cuts, lengthens or overwrites encoded messages at chosen
 * offsets. Those offsets follow the order of writes in codifica_resultat, so a change at the front
 * of that format has to be carried over here.
 */
#include "mpi/serialitzacio.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace trameliquorvand_mpi {
namespace {

using trameliquorvand::resum_execucio;

// The request keeps a pointer to `xarxa`, so the caller's string must outlive it; a temporary
// would leave it dangling.
experimenta::peticio_execucio peticio(const std::string& xarxa) {
  experimenta::peticio_execucio p;
  p.index = 41;
  p.xarxa = 3;
  p.contingut = &xarxa;
  p.protocol = 2;
  p.missatges = 700;
  p.llavor = 0xfedcba9876543210ull;
  p.fils = 4;
  p.limit_salts = 90;
  p.per_missatge = true;
  p.consola = "sortida/x_consola.txt";
  return p;
}

resultat_enviat resultat() {
  resultat_enviat r;
  r.index = 12;
  resum_execucio& s = r.r.e.resum;
  s.resultat = resum_execucio::estat::refusat;
  s.motiu = "xarxa.net: linia 3: \"a\\tb\"";
  s.num_nodes = 5;
  s.generats = 9;
  s.node_darrer = 4;
  s.circulant = 1;
  s.lliurats = 7;
  s.perduts = 2;
  s.salts = 33;
  s.distancia_maxima = 6;
  s.distancia_mitjana = 4.71428585f;
  // The -1 and 1 << 40 would show a lost sign or a count cut to 32 bits.
  s.nodes = {{3, 1, 10, 20, 30}, {1, 2, -1, 0, 1ll << 40}};
  r.r.e.segons = 0.125;
  // The length is given because of the zero byte inside: 7 + 7 + 3 = 17.
  r.r.e.resultats = std::string("fila 1\nfila 2\n\0fi", 17);
  r.r.e.missatges = {{1, 2, true, 3}, {5, 4, false, 90}};
  r.r.consola_escrita = true;
  r.consola = "consola\r\n";
  return r;
}

// Floating-point values are compared exactly, since encoding copies their bits without rounding.
void igual(const resultat_enviat& a, const resultat_enviat& b) {
  const resum_execucio &x = a.r.e.resum, &y = b.r.e.resum;
  EXPECT_EQ(a.index, b.index);
  EXPECT_EQ(x.resultat, y.resultat);
  EXPECT_EQ(x.motiu, y.motiu);
  EXPECT_EQ(x.num_nodes, y.num_nodes);
  EXPECT_EQ(x.generats, y.generats);
  EXPECT_EQ(x.node_darrer, y.node_darrer);
  EXPECT_EQ(x.circulant, y.circulant);
  EXPECT_EQ(x.lliurats, y.lliurats);
  EXPECT_EQ(x.perduts, y.perduts);
  EXPECT_EQ(x.salts, y.salts);
  EXPECT_EQ(x.distancia_maxima, y.distancia_maxima);
  EXPECT_EQ(x.distancia_mitjana, y.distancia_mitjana);
  EXPECT_EQ(x.nodes, y.nodes);
  EXPECT_EQ(a.r.e.segons, b.r.e.segons);
  EXPECT_EQ(a.r.e.resultats, b.r.e.resultats);
  // Stops here on a mismatch, as the loop indexes both vectors by the size of the first.
  ASSERT_EQ(a.r.e.missatges.size(), b.r.e.missatges.size());
  for (std::size_t i = 0; i < a.r.e.missatges.size(); ++i) {
    const auto &m = a.r.e.missatges[i], &n = b.r.e.missatges[i];
    EXPECT_EQ(std::tie(m.origen, m.desti, m.lliurat, m.salts),
              std::tie(n.origen, n.desti, n.lliurat, n.salts));
  }
  EXPECT_EQ(a.r.consola_escrita, b.r.consola_escrita);
  EXPECT_EQ(a.consola, b.consola);
}

TEST(Serialitzacio, PeticioAmbXarxaISenseTornaIgual) {
  const std::string xarxa = std::string("3\n1 2\n2 3\n\0", 11);
  for (const bool amb_xarxa : {true, false}) {
    SCOPED_TRACE(amb_xarxa);
    const peticio_rebuda r =
        descodifica_peticio(codifica_peticio(peticio(xarxa), amb_xarxa));
    const auto& p = r.p;
    EXPECT_EQ(p.index, 41u);
    EXPECT_EQ(p.xarxa, 3u);
    EXPECT_EQ(p.protocol, 2);
    EXPECT_EQ(p.missatges, 700);
    EXPECT_EQ(p.llavor, 0xfedcba9876543210ull);
    EXPECT_EQ(p.fils, 4u);
    EXPECT_EQ(p.limit_salts, 90);
    EXPECT_TRUE(p.per_missatge);
    EXPECT_TRUE(r.amb_consola);
    EXPECT_EQ(r.contingut,
              amb_xarxa ? std::optional<std::string>(xarxa) : std::nullopt);
  }
}

TEST(Serialitzacio, ResultatPleIBuitTornenIguals) {
  const resultat_enviat ple = resultat();
  igual(descodifica_resultat(codifica_resultat(ple)), ple);
  // Covers the absent optional texts and the lists with no items.
  const resultat_enviat buit;
  igual(descodifica_resultat(codifica_resultat(buit)), buit);
}

// A message cut anywhere, or with bytes after its end, is refused rather
// than read into a wrong outcome or a huge allocation.
TEST(Serialitzacio, MissatgeTallatOAllargatEsRefusa) {
  const std::string r = codifica_resultat(resultat());
  const std::string xarxa = "2\n1 2\n";
  const std::string p = codifica_peticio(peticio(xarxa), true);
  // 7 cuts inside the 8-byte index and 13 inside the length of motiu; the last cut leaves the
  // console text one byte short of its stated length.
  for (const std::size_t tall : {std::size_t{0}, std::size_t{7},
                                 std::size_t{13}, r.size() / 2, r.size() - 1})
    EXPECT_THROW(descodifica_resultat(r.substr(0, tall)), error_missatge)
        << tall;
  // Every field reads well here; it is the closing call to final() that finds the extra byte.
  EXPECT_THROW(descodifica_resultat(r + "x"), error_missatge);
  EXPECT_THROW(descodifica_peticio(p.substr(0, p.size() - 1)), error_missatge);
  EXPECT_THROW(descodifica_peticio(p + "x"), error_missatge);
  // A state out of range, and a count no message could hold.
  std::string estat = r;
  // The state fills bytes 8 to 11, right after the index.
  estat[8] = 9;
  EXPECT_THROW(descodifica_resultat(estat), error_missatge);
  std::string llarg = r;
  llarg[12] = '\xff';  // motiu's length, bytes 12 to 19, made huge
  llarg[19] = '\x7f';
  EXPECT_THROW(descodifica_resultat(llarg), error_missatge);
}

}  // namespace
}  // namespace trameliquorvand_mpi
