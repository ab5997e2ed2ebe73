#include "tools/experimenta/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tools/experimenta/prova_csv.h"
#include "tools/experimenta/xarxes.h"

namespace ex = experimenta;

namespace {

using prova_csv::llegeix_csv;

TEST(CsvTest, CometesNomesOnCalen) {
  const std::pair<std::string, std::string> casos[] = {
      {"", ""},
      {"xarxes/malla.net", "xarxes/malla.net"},
      {"a b;c'd", "a b;c'd"},
      {"a,b", "\"a,b\""},
      {"di \"hola\"", "\"di \"\"hola\"\"\""},
      {"\"", "\"\"\"\""},
      {"dues\nlinies", "\"dues\nlinies\""},
      {"cr\rsol", "\"cr\rsol\""},
  };
  for (const auto& [camp, esperat] : casos)
    EXPECT_EQ(ex::camp_csv(camp), esperat);
  EXPECT_EQ(ex::fila_csv({"a", "b,c", ""}), "a,\"b,c\",\r\n");
  // What is written reads back as it was.
  const std::vector<std::string> camps{"x,\"y\"", "", "l\r\nm", "z"};
  EXPECT_EQ(llegeix_csv(ex::fila_csv(camps)),
            (std::vector<std::vector<std::string>>{camps}));
}

// A run's row: the figures of an ended run (the lost messages and the
// delivery ratio after them), the refusal's reason with the user's path for
// a refused one, the file and the hop limit, and the columns that have no
// value empty.
TEST(CsvTest, LaFilaDUnaExecucio) {
  using trameliquorvand::resum_execucio;
  ex::xarxa_carregada x;
  x.ruta = "dir/a,b.net";
  x.fitxer = x.ruta;
  x.nodes = 9;
  x.arestes = 12;
  ex::execucio e;
  e.segons = 0.5;
  e.resum.resultat = resum_execucio::estat::ok;
  e.resum.generats = 5;
  e.resum.lliurats = 4;
  e.resum.perduts = 1;
  e.resum.salts = 10;
  e.resum.distancia_maxima = 5;
  EXPECT_EQ(ex::fila_execucio(x, 2, 5, 7, 1, 3, e),
            "\"dir/a,b.net\",9,12,2,5,7,1,ok,4,10,5,2.5,0.500000,20,,1,0.8,"
            "\"dir/a,b.net\",3\r\n");

  e.resum.generats = 0;
  e.resum.lliurats = 0;
  e.resum.perduts = 0;
  e.resum.salts = 0;
  e.segons = 0.0;
  EXPECT_EQ(ex::fila_execucio(x, 2, 0, 7, 4, 0, e),
            "\"dir/a,b.net\",9,12,2,0,7,4,ok,0,0,5,,0.000000,,,0,,"
            "\"dir/a,b.net\",0\r\n");

  e.resum.resultat = resum_execucio::estat::refusat;
  e.resum.generats = 4;
  e.resum.motiu = std::string(ex::kNomXarxaInterna) + ", linia 3: cap cami";
  e.segons = 0.25;
  EXPECT_EQ(ex::fila_execucio(x, 1, 4, 8, 1, 0, e),
            "\"dir/a,b.net\",9,12,1,4,8,1,refusat,0,0,5,,0.250000,,"
            "\"dir/a,b.net, linia 3: cap cami\",0,,\"dir/a,b.net\",0\r\n");

  // A generated network: its name, and no file.
  ex::xarxa_carregada g;
  g.ruta = "anell-5";
  g.nodes = 5;
  g.arestes = 5;
  e.resum.resultat = resum_execucio::estat::ok;
  e.resum.lliurats = 4;
  e.resum.salts = 6;
  e.segons = 0.0;
  EXPECT_EQ(ex::fila_execucio(g, 1, 4, 8, 1, 0, e),
            "anell-5,5,5,1,4,8,1,ok,4,6,5,1.5,0.000000,,,0,1,,0\r\n");
}

// A run's node rows come by node number, whatever the report's order.
TEST(CsvTest, LesFilesDelsNodesPerNumero) {
  ex::xarxa_carregada x;
  x.ruta = "m.net";
  trameliquorvand::resum_execucio r;
  r.nodes = {{3, 2, 1, 5, 0}, {2, 1, 0, 0, 4}};
  EXPECT_EQ(ex::files_nodes(x, 1, 10, 3, r),
            "m.net,1,10,3,1,2,0,0,4\r\nm.net,1,10,3,2,3,1,5,0\r\n");
}

}  // namespace
