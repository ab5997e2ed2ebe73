// The report's number format, its ranking sort and the results file.
#include "trameliquorvand/informe.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "random/random.h"

namespace trameliquorvand {
namespace {

TEST(Informe, AverageFormat) {
  const struct {
    float valor;
    const char* text;
  } casos[] = {
      {2.125f, " 2.13"},  // exactly halfway goes up
      {0.5f, " 0.50"},    {3.0f, " 3.00"},     {123.456f, "123.46"},
      {0.0f, " 0.00"},    {7.0f / 3.0f, " 2.33"}, {0.375f, " 0.38"},
      {9.995f, " 9.99"},  // 9.995 as a float is just below the half
      {10.0f, "10.00"},
  };
  for (const auto& c : casos) EXPECT_EQ(format_mitjana(c.valor), c.text);
}

taula_resultats taula_amb_rangs(const std::vector<std::int32_t>& rangs) {
  taula_resultats t(static_cast<std::int32_t>(rangs.size()));
  for (std::int32_t k = 1; k <= t.ultim(); ++k) {
    t(k).rang = rangs[k - 1];
    t(k).id = k;
  }
  return t;
}

std::vector<std::int32_t> ids(const taula_resultats& t) {
  std::vector<std::int32_t> r;
  for (std::int32_t k = 1; k <= t.ultim(); ++k) r.push_back(t(k).id);
  return r;
}

TEST(Informe, RankingSortIsTheSelectionSortWithItsTies) {
  const struct {
    std::vector<std::int32_t> rangs;
    std::vector<std::int32_t> ordre;
  } casos[] = {
      {{2, 2, 3}, {3, 2, 1}},  // the swap carries node 1 past node 2
      {{3, 2, 2}, {1, 2, 3}},
      {{1}, {1}},
      {{1, 4, 2, 4, 3}, {2, 4, 5, 3, 1}},
  };
  for (const auto& c : casos) {
    taula_resultats t = taula_amb_rangs(c.rangs);
    ordena_per_rang(t, t.ultim());
    EXPECT_EQ(ids(t), c.ordre);
  }
}

// The plain selection sort, the order the report must keep.
void ordena_per_seleccio(taula_resultats& taula, std::int32_t num_nodes) {
  for (std::int32_t i = 1; i <= num_nodes; ++i) {
    std::int32_t pmax = i;
    for (std::int32_t j = i + 1; j <= num_nodes; ++j)
      if (taula(pmax).rang < taula(j).rang) pmax = j;
    std::swap(taula(i), taula(pmax));
  }
}

// Tables of every size up to a few hundred rows, with few distinct ranks (so
// ties abound) or many, sorted whole or only in their first rows.
TEST(Informe, RankingSortMatchesTheSelectionSortOnRandomTables) {
  aleatori::generador g(15);
  for (int cas = 0; cas < 400; ++cas) {
    const std::int32_t n = g.positive_random(cas < 200 ? 9 : 300);
    const std::int32_t rangs = g.positive_random(cas % 2 == 0 ? 3 : 1000);
    std::vector<std::int32_t> r;
    for (std::int32_t k = 0; k < n; ++k) r.push_back(g.positive_random(rangs) - 1);
    const std::int32_t ordenats = cas % 5 == 0 ? g.positive_random(n) : n;
    taula_resultats esperat = taula_amb_rangs(r), obtingut = taula_amb_rangs(r);
    ordena_per_seleccio(esperat, ordenats);
    ordena_per_rang(obtingut, ordenats);
    ASSERT_EQ(ids(obtingut), ids(esperat))
        << "case " << cas << ": " << n << " rows, " << ordenats << " sorted";
  }
}

TEST(Informe, ResultsFileHasItsOwnHeaderAndOneRowPerNode) {
  taula_resultats t(2);
  t(1) = {3, 12, 1, 2147483647, 0};
  t(2) = {0, 5, -2147483647 - 1, 0, 9};
  EXPECT_EQ(text_resultats(t.files().first(2)),
            "         RANG       IDENT     MIS ORIGEN    MIS INTERMEDIARI    "
            "MIS DESTI\n"
            // rang, id, origen; 7 blanks; intermediari; 6 blanks; desti
            "          3         12          1" "       " " 2147483647"
            "      " "          0\n"
            "          0          5-2147483648" "       " "          0"
            "      " "          9\n");
}

TEST(Informe, CrearFitxerReplacesTheFileOrSaysWhyItCannot) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa(kFitxerResultats, "old contents");
  taula_resultats t(1);
  t(1) = {0, 1, 0, 0, 0};
  EXPECT_FALSE(crear_fitxer(t.files().first(1), fitxers));
  EXPECT_EQ(fitxers.contingut(kFitxerResultats), text_resultats(t.files().first(1)));
  fitxers.fes_fallar_escriptura(kFitxerResultats, "No space left on device");
  EXPECT_EQ(crear_fitxer(t.files().first(1), fitxers),
            "no s'ha pogut escriure el fitxer resultats.txt: No space left on "
            "device");
}

}  // namespace
}  // namespace trameliquorvand
