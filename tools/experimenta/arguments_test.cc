/*
 * Tests the command line from two sides. Refusals and help go through the whole tool, run
 * in-process with string streams in place of the console, so the exit status and both outputs are
 * checked as a user would see them, including errors raised after parsing, such as a generator
 * rejecting a size. Accepted lines go straight to analitza_arguments, whose `ordre` is compared
 * field by field.
 */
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
  // Starts at a value that is none of the exit codes in the help, so an unset status cannot pass
  // for success.
  int estat = -1;
  std::string sortida;
  std::string errors;
};

// The whole tool on `arguments`, as the command line gives them.
sortida_eina executa(const std::vector<std::string>& arguments) {
  // Separate streams let a test require that one of them stays empty while the other is checked.
  std::ostringstream out, err;
  sortida_eina r;
  r.estat = ex::executa_linia_ordres(arguments, ex::context{}, out, err);
  r.sortida = out.str();
  r.errors = err.str();
  return r;
}

TEST(ArgumentsTest, CadaErrorNomenaLArgumentISurtAmbDos) {
  // Each case gives only the start of the message, enough to pin the argument blamed and the kind
  // of error while leaving the rest of the wording free. The names "x.net" and "a.csv" need no
  // real file, since those cases fail during parsing. "absent.csv" is different: its line parses
  // correctly and fails because the file does not exist. The "anell" case with six sizes makes 6 x
  // 2 x 1 x 1,000,000 runs, over the limit of 10,000,000.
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
      {{"--limit-salts", "0", "x.net"}, "--limit-salts: '0' no és vàlid"},
      {{"--limit-salts", "-3", "x.net"}, "--limit-salts: '-3' no és vàlid"},
      {{"--csv", "a.csv", "--csv-missatges", "a.csv", "x.net"},
       "--csv-missatges: ha de ser un fitxer diferent"},
      // Generated networks count in the bound on a sweep's runs.
      {{"--genera", "anell:10,11,12,13,14,15", "--repeticions", "1000000"},
       "--repeticions: l'escombrat faria 12000000 execucions"},
      {{"--genera", "anell"}, "--genera: 'anell' no és vàlid"},
      {{"--genera", ":10"}, "--genera: ':10' no és vàlid"},
      {{"--genera", "anell:"}, "--genera: hi ha un element buit"},
      {{"--genera", "anell:10,10"}, "--genera: el valor 10 hi surt dues"},
      {{"--genera", "anell:0"}, "--genera: '0' no és vàlid"},
      {{"--genera", "regular:10:3:4"}, "--genera: 'regular:10:3:4' no és"},
      {{"--genera", "regular:10:"}, "--genera: 'regular:10:' no és"},
      {{"--genera", "cercle:10"}, "--genera: cercle-10: FAMILIA: 'cercle'"},
      {{"--genera", "anell:2"}, "--genera: anell-2: NODES:"},
      {{"--genera", "regular:9:3"}, "--genera: regular-9-3: "},
      {{"--llavor-xarxa", "x", "x.net"}, "--llavor-xarxa: 'x' no és vàlida"},
      {{"--tros", "0/3", "x.net"}, "--tros: '0/3' no és vàlid"},
      {{"--tros", "4/3", "x.net"}, "--tros: '4/3' no és vàlid"},
      {{"--tros", "2", "x.net"}, "--tros: '2' no és vàlid"},
      {{"--tros", "1/x", "x.net"}, "--tros: '1/x' no és vàlid"},
      {{"--continua", "x.net"}, "--continua: falta --csv"},
      {{"--continua", "--csv", "a.csv", "--grafics", "g", "x.net"},
       "--continua: amb --grafics cal --csv-nodes"},
      {{"--continua", "--continua", "--csv", "a.csv", "x.net"},
       "--continua: repetida"},
      {{"--uneix", "--csv", "t.csv"}, "--uneix: falten els fitxers"},
      {{"--uneix", "a.csv"}, "--uneix: falta --csv"},
      {{"--uneix", "a.csv", "--csv", "a.csv"}, "--csv: \"a.csv\" és també"},
      {{"--uneix", "a.csv", "--csv", "t.csv", "--tros", "1/2"},
       "--tros: no s'accepta amb --uneix"},
      {{"--uneix", "a.csv", "--csv", "t.csv", "--genera", "anell:5"},
       "--genera: no s'accepta amb --uneix"},
      {{"x.net", "--uneix", "a.csv", "--csv", "t.csv"},
       "XARXA.net: \"x.net\" no s'accepta amb --uneix"},
      {{"--uneix", "absent.csv", "--csv", "t.csv"},
       "--uneix: \"absent.csv\" no existeix"},
  };
  for (const auto& c : casos) {
    // Brackets round each argument keep empty ones and those with spaces visible in a failure, as
    // in " [--csv] [] [x.net]".
    std::string text;
    for (const auto& a : c.arguments) text += " [" + a + "]";
    SCOPED_TRACE(text);
    const sortida_eina r = executa(c.arguments);
    // Status 2 is the one the help gives for wrong arguments; nothing may reach standard output.
    EXPECT_EQ(r.estat, 2);
    EXPECT_EQ(r.sortida, "");
    // rfind with position 0 can match only at the very start, so this is a "starts with" test: 0
    // on a match, npos otherwise.
    EXPECT_EQ(r.errors.rfind("experimenta: " + c.comencament, 0), 0u)
        << r.errors;
    // Exactly one newline, so the error is a single line with no usage text after it.
    EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1);
  }
}

TEST(ArgumentsTest, ValorsPerDefecteILlistes) {
  // A network alone is the shortest valid sweep, so every other field shows its default. The help
  // repeats several of these values as text and has to change with them.
  const ex::ordre d = ex::analitza_arguments({"x.net"});
  EXPECT_EQ(d.protocols, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(d.missatges, (std::vector<std::int32_t>{100}));
  EXPECT_EQ(d.repeticions, 10);
  EXPECT_EQ(d.llavor, 1u);
  EXPECT_EQ(d.fils, 1u);
  EXPECT_EQ(d.limit_salts, 0);
  EXPECT_EQ(d.llavor_xarxa, 1u);
  // Shard 1 of 1 is the whole sweep.
  EXPECT_EQ(d.part.k, 1);
  EXPECT_EQ(d.part.n, 1);

  // No network file here: generated families are enough by themselves. --genera appears twice to
  // show that it adds to the list where other options would be refused as repeated.
  const ex::ordre g = ex::analitza_arguments(
      {"--genera", "barabasi:100,1000:3", "--genera", "anell:5",
       "--limit-salts", "64", "--tros", "2/7", "--llavor-xarxa", "9"});
  ASSERT_EQ(g.generades.size(), 2u);
  EXPECT_EQ(g.generades[0].familia, "barabasi");
  EXPECT_EQ(g.generades[0].nodes, (std::vector<std::int32_t>{100, 1000}));
  // The parameter is kept as text, not converted to a number; the next check shows that a family
  // without one holds nullopt and not an empty string.
  EXPECT_EQ(g.generades[0].parametre, "3");
  EXPECT_EQ(g.generades[1].parametre, std::nullopt);
  EXPECT_EQ(g.limit_salts, 64);
  EXPECT_EQ(g.part.k, 2);
  EXPECT_EQ(g.part.n, 7);
  EXPECT_EQ(g.llavor_xarxa, 9u);

  // Files before and between options are both collected, in the order typed, and the message
  // counts are not sorted.
  const ex::ordre o = ex::analitza_arguments(
      {"a.net", "--protocol", "2", "--missatges", "1000,50,7", "b.net",
       "--llavor", "18446744073709551614", "--repeticions", "2", "--fils",
       "1"});
  EXPECT_EQ(o.protocols, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(o.missatges, (std::vector<std::int32_t>{1000, 50, 7}));
  EXPECT_EQ(o.xarxes, (std::vector<std::string>{"a.net", "b.net"}));
  // The highest seed that leaves room for two repetitions: the second uses 18446744073709551615.
  // One more is refused in the table of errors above.
  EXPECT_EQ(o.llavor, 18446744073709551614u);
  EXPECT_EQ(o.fils, 1u);
}

TEST(ArgumentsTest, AjudaLlistaCadaOpcio) {
  // Help asked for after a network name still wins, and the network is never opened: the status is
  // 0 and no error is written.
  const sortida_eina r = executa({"x.net", "--ajuda"});
  EXPECT_EQ(r.estat, 0);
  EXPECT_EQ(r.errors, "");
  // The space in "--csv " keeps "--csv-nodes" from matching in its place. "XARXA.net" occurs only
  // in the synopsis, so it also shows that kUs is included. Phrases such as "130 o 143" and "nodes
  // 1 i N" are found only while each stays on one line of the help, so rewrapping that text can
  // break this test.
  for (const char* opcio :
       {"--protocol", "--missatges", "--repeticions", "--llavor", "--fils",
        "--csv ", "--csv-nodes", "--grafics", "--sortida", "--ajuda",
        "XARXA.net", "salts_per_segon", "mis_desti", "--limit-salts",
        "--csv-missatges", "--genera", "--llavor-xarxa", "--continua",
        "--tros", "--uneix", "taxa_lliurament", "cami_minim", "130 o 143",
        "nodes 1 i N"})
    EXPECT_NE(r.sortida.find(opcio), std::string::npos) << opcio;
}

}  // namespace
