#include "tools/experimenta/arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tools/experimenta_lib.h"

namespace ex = experimenta;

namespace {

struct sortida_eina {
  int estat = -1;
  std::string sortida;
  std::string errors;
};

// The whole tool on `arguments`, as the command line gives them.
sortida_eina executa(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  sortida_eina r;
  r.estat = ex::executa_linia_ordres(arguments, ex::context{}, out, err);
  r.sortida = out.str();
  r.errors = err.str();
  return r;
}

TEST(ArgumentsTest, CadaErrorNomenaLArgumentISurtAmbDos) {
  const struct {
    std::vector<std::string> arguments;
    std::string comencament;  // of the one error line, after "experimenta: "
  } casos[] = {
      {{}, "XARXA.net: falta"},
      {{"--protocol", "3", "x.net"}, "--protocol: '3' no és vàlid"},
      {{"--protocol", "1,,2", "x.net"}, "--protocol: hi ha un element buit"},
      {{"--protocol", "1,2,", "x.net"}, "--protocol: hi ha un element buit"},
      {{"--protocol", "2,2", "x.net"}, "--protocol: el valor 2 hi surt dues"},
      {{"--protocol", "1 2", "x.net"}, "--protocol: '1 2' no és vàlid"},
      {{"--missatges", "0", "x.net"}, "--missatges: '0' no és vàlid"},
      {{"--missatges", "2147483648", "x.net"}, "--missatges: '2147483648'"},
      {{"--missatges", "10x", "x.net"}, "--missatges: '10x' no és vàlid"},
      {{"--repeticions", "0", "x.net"}, "--repeticions: '0' no és vàlid"},
      {{"--llavor", "-1", "x.net"}, "--llavor: '-1' no és vàlida"},
      {{"--llavor", "18446744073709551615", "--repeticions", "2", "x.net"},
       "--llavor: amb 2 repeticions"},
      {{"--fils", "0", "x.net"}, "--fils: '0' no és vàlid"},
      {{"--fils", "x.net"}, "--fils: 'x.net' no és vàlid"},
      {{"x.net", "--csv"}, "--csv: hi falta el valor"},
      {{"--csv", "", "x.net"}, "--csv: el nom és buit"},
      {{"--repeticions", "2", "--repeticions", "3", "x.net"},
       "--repeticions: repetida"},
      {{"--csv", "a.csv", "--csv-nodes", "a.csv", "x.net"},
       "--csv-nodes: ha de ser un fitxer diferent"},
      {{"--semilla", "3", "x.net"}, "--semilla: opció desconeguda"},
  };
  for (const auto& c : casos) {
    std::string text;
    for (const auto& a : c.arguments) text += " [" + a + "]";
    SCOPED_TRACE(text);
    const sortida_eina r = executa(c.arguments);
    EXPECT_EQ(r.estat, 2);
    EXPECT_EQ(r.sortida, "");
    EXPECT_EQ(r.errors.rfind("experimenta: " + c.comencament, 0), 0u)
        << r.errors;
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1);
  }
}

TEST(ArgumentsTest, ValorsPerDefecteILlistes) {
  const ex::ordre d = ex::analitza_arguments({"x.net"});
  EXPECT_EQ(d.protocols, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(d.missatges, (std::vector<std::int32_t>{100}));
  EXPECT_EQ(d.repeticions, 10);
  EXPECT_EQ(d.llavor, 1u);
  EXPECT_EQ(d.fils, 1u);

  const ex::ordre o = ex::analitza_arguments(
      {"a.net", "--protocol", "2", "--missatges", "1000,50,7", "b.net",
       "--llavor", "18446744073709551614", "--repeticions", "2", "--fils",
       "1"});
  EXPECT_EQ(o.protocols, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(o.missatges, (std::vector<std::int32_t>{1000, 50, 7}));
  EXPECT_EQ(o.xarxes, (std::vector<std::string>{"a.net", "b.net"}));
  EXPECT_EQ(o.llavor, 18446744073709551614u);
  EXPECT_EQ(o.fils, 1u);
}

TEST(ArgumentsTest, AjudaLlistaCadaOpcio) {
  const sortida_eina r = executa({"x.net", "--ajuda"});
  EXPECT_EQ(r.estat, 0);
  EXPECT_EQ(r.errors, "");
  for (const char* opcio :
       {"--protocol", "--missatges", "--repeticions", "--llavor", "--fils",
        "--csv ", "--csv-nodes", "--grafics", "--sortida", "--ajuda",
        "XARXA.net", "salts_per_segon", "mis_desti"})
    EXPECT_NE(r.sortida.find(opcio), std::string::npos) << opcio;
}

}  // namespace
