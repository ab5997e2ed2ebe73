// anima_xarxa: the command line, the escaping of what the page embeds, the
// recorded hops against the run's resultats.txt and report, Graphviz's
// layout, the same page for the same arguments, and the page itself in
// headless Chromium (skipped when Graphviz or Chromium is not installed).
#include "tools/anima_xarxa_lib.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "tools/comu/processos.h"
#include "tools/prova_eines.h"
#include "trameliquorvand/informe.h"

// Exercises the tool at two levels. Tests that go through cli run the whole command line
// in-process and judge its exit status, its one-line errors and the files it leaves; the others
// call single library steps on small networks kept as text. The hop tests recompute counters and
// summary from the recorded events and compare them with what the run itself reported. The browser
// test closes the loop: it writes a page, has Chromium dump the resulting DOM, reads the counters
// back out of that text and compares them with the results file and with comptadors_finals.
extern char** environ;

namespace ax = anima_xarxa;
namespace fs = std::filesystem;

namespace {

using prova_eines::llegeix;
using prova_eines::path_del_sistema;
using prova_eines::te_programa;
using prova_eines::xarxa_de;

// A 3 x 3 grid, a star with a self loop at its centre, a ring with a chord.
const std::string kMalla = xarxa_de(
    9, "1 2\n2 3\n4 5\n5 6\n7 8\n8 9\n1 4\n4 7\n2 5\n5 8\n3 6\n6 9\n");
// Node 1 is the centre and "1 1" is its loop. A hand-off over the loop would have equal ends, just
// as a delivery has, so only the lliurat flag can tell the two apart.
const std::string kEstrella = xarxa_de(6, "1 2\n1 3\n1 4\n1 5\n1 6\n1 1\n");
// The chord 2-6 joins opposite nodes: both ways round the ring from 2 to 6 take four hops, the
// chord takes one.
const std::string kAnell = xarxa_de(8, "1 2\n2 3\n3 4\n4 5\n5 6\n6 7\n7 8\n8 1\n2 6\n");

// Binary mode writes the bytes unchanged, and the stream closes on return, so the file is complete
// before the tool opens it.
void escriu(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

using carpeta = prova_eines::carpeta_temporal;

struct resultat_cli {
  int estat;
  std::string sortida, errors;
};

// The search path is an argument, so a test can make Graphviz unfindable without touching the
// environment of the test process.
resultat_cli cli(const std::vector<std::string>& args,
                 const std::string& path = path_del_sistema()) {
  std::ostringstream out, err;
  const int e = ax::executa_linia_ordres(args, path, out, err);
  return {e, out.str(), err.str()};
}

// --- The command line ---------------------------------------------------------

TEST(AnimaXarxaArguments, AGoodLineIsReadWithItsDefaults) {
  // Neither --llavor nor --resultats is given, so the seed must come out as 1 and the results file
  // as absent.
  const ax::opcions o = ax::llegeix_arguments(
      {"x.net", "--protocol", "2", "--missatges", "30", "-o", "p.html"});
  EXPECT_EQ(o.xarxa, "x.net");
  EXPECT_EQ(o.protocol, 2);
  EXPECT_EQ(o.missatges, 30);
  EXPECT_EQ(o.llavor, 1u);
  EXPECT_EQ(o.pagina, "p.html");
  EXPECT_FALSE(o.resultats.has_value());
  // The same options in another order, with the network last, at the top of their ranges:
  // 18446744073709551615 is 2^64 - 1, the largest seed a uint64 holds, and 5000 is the message
  // limit itself, which is still accepted.
  const ax::opcions p = ax::llegeix_arguments(
      {"--llavor", "18446744073709551615", "--resultats", "r.txt", "-o",
       "p.html", "--missatges", "5000", "--protocol", "1", "x.net"});
  EXPECT_EQ(p.llavor, 18446744073709551615u);
  EXPECT_EQ(p.resultats, "r.txt");
  EXPECT_EQ(p.missatges, ax::kMaxMissatges);
}

// None of the networks named here is created, so status 2 rather than 1 also shows that a bad
// argument is reported ahead of a file that cannot be read.
TEST(AnimaXarxaArguments, EachBadLineNamesTheArgumentAndExitsWith2) {
  // A valid line lacking only the network file. Whatever a case puts in front of it is therefore
  // the single thing at fault.
  const std::vector<std::string> b = {"--protocol", "1", "--missatges", "10",
                                      "-o", "p.html"};
  // The argument is taken by value, so the shared tail b is copied into each case and never
  // altered.
  auto amb = [&b](std::vector<std::string> davant) {
    davant.insert(davant.end(), b.begin(), b.end());
    return davant;
  };
  struct cas {
    std::vector<std::string> args;
    std::string diu;
  };
  // The first two cases bracket the one accepted count of network files: b alone has none, the
  // second has two. For --missatges, 0 and 5001 lie just outside the range 1 to 5000, and "1e3"
  // must be refused rather than read as 1.
  const cas casos[] = {
      {b, "exactament un fitxer de xarxa, s'han trobat 0"},
      {amb({"a.net", "b.net"}), "s'han trobat 2"},
      {{"x.net", "--protocol", "3", "--missatges", "1", "-o", "p"},
       "--protocol: s'esperava el protocol 1 (randomwalk) o 2 (inteligent), "
       "s'ha trobat \"3\""},
      {{"x.net", "--protocol", "1", "--missatges", "0", "-o", "p"},
       "--missatges: s'esperava un nombre de missatges entre 1 i 5000"},
      {{"x.net", "--protocol", "1", "--missatges", "5001", "-o", "p"},
       "entre 1 i 5000 (el maxim que la pagina pot animar), s'ha trobat "
       "\"5001\""},
      {{"x.net", "--protocol", "1", "--missatges", "1e3", "-o", "p"},
       "s'ha trobat \"1e3\""},
      {amb({"x.net", "--llavor", "-1"}), "--llavor: s'esperava un enter"},
      {{"x.net", "--missatges", "1", "-o", "p"}, "--protocol: s'esperava l'opcio"},
      {{"x.net", "--protocol", "1", "-o", "p"}, "--missatges: s'esperava l'opcio"},
      {{"x.net", "--protocol", "1", "--missatges", "1"}, "-o: s'esperava"},
      {{"x.net", "--protocol", "1", "--missatges", "1", "-o"},
       "-o: s'esperava un valor"},
      {amb({"x.net", "--resultats", "p.html"}),
       "--resultats: s'esperava un fitxer diferent"},
      {amb({"x.net", "--svg"}), "\"--svg\": opcio desconeguda"},
  };
  for (const cas& c : casos) {
    std::string linia;
    for (const auto& a : c.args) linia += a + " ";
    SCOPED_TRACE(linia);
    const resultat_cli r = cli(c.args);
    EXPECT_EQ(r.estat, 2);
    EXPECT_NE(r.errors.find(c.diu), std::string::npos) << r.errors;
    EXPECT_TRUE(r.errors.starts_with("anima_xarxa: ")) << r.errors;
    // The first newline being the last character means there is exactly one line. On an empty
    // string both sides would be npos and agree, which the starts_with check above rules out.
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << "one line";
    EXPECT_TRUE(r.sortida.empty());
  }
}

TEST(AnimaXarxaArguments, InputsThatCannotBeAnimatedAreRefusedInOneLine) {
  carpeta d;
  // One node past the limit, 2001, so the refusal is tested right at its edge.
  escriu(d / "gran.net", xarxa_de(ax::kMaxNodes + 1, "1 2\n"));
  escriu(d / "dolenta.net", xarxa_de(3, "1 4\n"));
  // Two nodes and no edge form a network that reads correctly, so this case gets past the reader
  // and fails only once the simulation has run.
  escriu(d / "dues.net", xarxa_de(2, ""));
  struct cas {
    fs::path xarxa;
    std::string diu;
  };
  const cas casos[] = {
      {d / "no_hi_es.net", "no existeix cap fitxer anomenat"},
      {d / "gran.net", "la xarxa te 2001 nodes; el maxim que la pagina pot "
                       "animar es 2000"},
      {d / "dolenta.net", "dolenta.net, linia 6: s'esperava un node entre 1 i 3"},
      {d / "dues.net", "la simulacio ha fallat: el missatge"},
  };
  for (const cas& c : casos) {
    SCOPED_TRACE(c.diu);
    const resultat_cli r =
        cli({c.xarxa, "--protocol", "1", "--missatges", "20", "--llavor", "2",
             "-o", d / "p.html"});
    EXPECT_EQ(r.estat, 1);
    EXPECT_NE(r.errors.find(c.diu), std::string::npos) << r.errors;
    EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
  }
  // All the cases name the same output, so one check after the loop catches a page left behind by
  // any of them.
  EXPECT_FALSE(fs::exists(d / "p.html"));
}

// The page is written after the layout, so this refusal needs Graphviz.
TEST(AnimaXarxaArguments, APageThatCannotBeWrittenIsRefusedInOneLine) {
  if (!te_programa("neato")) GTEST_SKIP() << "Graphviz (neato) is not installed";
  carpeta d;
  escriu(d / "anell.net", kAnell);
  // The folder no_hi_es does not exist. Status 1 marks a file that could not be written, as
  // against 3 for a layout that failed, and the last check makes sure the tool did not create the
  // folder to get round the problem.
  const resultat_cli r =
      cli({d / "anell.net", "--protocol", "1", "--missatges", "20", "--llavor",
           "2", "-o", d / "no_hi_es/p.html"});
  EXPECT_EQ(r.estat, 1);
  EXPECT_NE(r.errors.find("no s'ha pogut escriure el fitxer"), std::string::npos)
      << r.errors;
  EXPECT_EQ(r.errors.find('\n'), r.errors.size() - 1) << r.errors;
  EXPECT_FALSE(fs::exists(d / "no_hi_es"));
}

// --- What the page embeds ---------------------------------------------------------

TEST(AnimaXarxaHtml, EscapingCoversEveryCharacterThatOpensMarkup) {
  // Each character is replaced once, so "<" gives "&lt;" and not "&amp;lt;". Newline, carriage
  // return and the control byte \x01 each become one blank, which is why the fifth result ends in
  // two, while the two UTF-8 bytes of the accented letter pass through untouched.
  const std::pair<std::string, std::string> casos[] = {
      {"xarxa.net", "xarxa.net"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a&b", "a&amp;b"},
      {"\"'", "&quot;&#39;"},
      {"linia\nnova\r\x01", "linia nova  "},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const auto& [text, esperat] : casos) EXPECT_EQ(ax::escapa_html(text), esperat);
}

// The smallest page with something of each kind: a plain edge, a self loop, one hand-off and one
// delivery. It needs neither a simulation nor Graphviz, since the positions are filled in by hand.
ax::dades_pagina pagina_petita(const std::string& titol) {
  ax::dades_pagina d;
  d.titol = titol;
  d.xarxa.nodes = 2;
  d.xarxa.arestes = {{1, 2}, {2, 2}};
  d.lloc.x = {10, 90};
  d.lloc.y = {20, 20};
  d.lloc.amplada = 100;
  d.lloc.alcada = 40;
  d.protocol = 1;
  d.missatges = 1;
  // Message 1 starts at node 1, which counts it both as originated and as passed on, and is then
  // delivered at node 2.
  d.salts = {{1, 1, 2, false, true, true}, {1, 2, 2, true, false, false}};
  // Node 2 comes before node 1 on purpose of the data's contract: rows are kept in file order,
  // which need not be the order of the node numbers.
  d.files = {{2, 2, 0, 0, 1, 2}, {1, 1, 1, 1, 0, 3}};
  d.resum = {"NUMERO DE <MISSATGES>: 1"};
  return d;
}

// The title would close its own element and load a script if it were copied raw, so it tests the
// escaping and the absence of outside resources together.
TEST(AnimaXarxaHtml, ThePageEscapesItsTitleAndNeedsNothingFromOutside) {
  const std::string titol = "x</title><script src=\"http://e.com/a.js\"></script>";
  const std::string p = ax::escriu_pagina(pagina_petita(titol));
  EXPECT_EQ(p.find(titol), std::string::npos);
  EXPECT_NE(p.find("<title>x&lt;/title&gt;&lt;script src=&quot;http://e.com/"),
            std::string::npos);
  EXPECT_NE(p.find("NUMERO DE &lt;MISSATGES&gt;: 1"), std::string::npos);
  // No external resource: past the escaped title, the only address is the
  // SVG namespace's name.
  const std::string ns = "http://www.w3.org/2000/svg";
  // Escaping leaves "://" and " src=" inside the title as they are, so the searches for them must
  // start after the heading, or the title's own text would be counted.
  const std::size_t cos = p.find("</h1>");
  ASSERT_NE(cos, std::string::npos);
  std::size_t adreces = 0;
  // q points at "://", and "http" is four characters long, so q - 4 is where the address starts
  // and where it is compared with the namespace.
  for (auto q = p.find("://", cos); q != std::string::npos;
       q = p.find("://", q + 1), ++adreces)
    EXPECT_EQ(p.compare(q - 4, ns.size(), ns), 0) << p.substr(q - 20, 60);
  // Without this the loop above would pass on a page where it found no address to examine.
  EXPECT_GT(adreces, 0u);
  EXPECT_EQ(p.find(" src=", cos), std::string::npos);
  EXPECT_EQ(p.find("<link"), std::string::npos);
  EXPECT_EQ(p.find("url("), std::string::npos);
  // Every node carries its counters, zero before the replay starts.
  for (const char* k : {"1", "2"})
    EXPECT_NE(p.find(std::string("data-node=\"") + k +
                     "\" data-mis-origen=\"0\" data-mis-intermediari=\"0\" "
                     "data-mis-desti=\"0\""),
              std::string::npos);
  // Each event is four numbers: message, from, to and a sum of flags, 1 for delivered, 2 for
  // originated and 4 for passed on. The hand-off 1,1,2 carries 2 + 4 = 6 and the delivery 1,2,2
  // carries 1.
  EXPECT_NE(p.find("salts: [1,1,2,6,1,2,2,1]"), std::string::npos);
  // One hand-off and one delivery: the hops count the hand-off alone.
  EXPECT_NE(p.find("; 1 salts i 1 lliuraments (2 esdeveniments)"),
            std::string::npos);
  EXPECT_EQ(ax::escriu_pagina(pagina_petita(titol)), p);
}

// --- The recorded hops ---------------------------------------------------------------

TEST(AnimaXarxaSalts, TheCountersTheHopsGiveAreTheRunsResultsFile) {
  struct cas {
    const char* nom;
    const std::string* xarxa;
    int protocol, missatges;
  };
  const cas casos[] = {
      {"grid, protocol 1", &kMalla, 1, 40},
      {"grid, protocol 2", &kMalla, 2, 40},
      {"star with a self loop, protocol 1", &kEstrella, 1, 30},
      {"star with a self loop, protocol 2", &kEstrella, 2, 30},
      {"ring with a chord, protocol 2", &kAnell, 2, 25},
  };
  for (const cas& c : casos) {
    SCOPED_TRACE(c.nom);
    const ax::simulacio s =
        ax::simula(*c.xarxa, c.protocol, c.missatges, 5, ax::kMaxSalts);
    ASSERT_EQ(s.resum.resultat, trameliquorvand::resum_execucio::estat::ok)
        << s.error;
    // Equal counts show that the limit dropped no event; a shortened list would give counters too
    // low for the comparison below.
    EXPECT_EQ(s.total_salts, static_cast<std::int64_t>(s.salts.size()));
    const ax::xarxa x = visualitza_xarxa::llegeix_xarxa("x.net", *c.xarxa);
    const auto files = visualitza_xarxa::llegeix_resultats(
        "resultats.txt", s.resultats, x.nodes, "x.net");
    // These counters come from the events alone, while files is parsed from the run's own text, so
    // agreement means that two separate accounts of the run match.
    const auto comptats = ax::comptadors_finals(s.salts, x.nodes);
    for (const auto& f : files) {
      SCOPED_TRACE("node " + std::to_string(f.id));
      const ax::comptadors esperat{f.mis_origen, f.mis_intermediari, f.mis_desti};
      EXPECT_EQ(comptats[static_cast<std::size_t>(f.id - 1)], esperat);
    }
    // The hops give the run's summary, and the page's summary lines are the
    // report's: each label and its figure on one line of the printed report.
    const ax::resum r = ax::resumeix(s.salts, c.missatges);
    // A run that ends ok has delivered every message, so received equals the number asked for and
    // none is left circulating.
    EXPECT_EQ(r.rebuts, c.missatges);
    EXPECT_EQ(r.circulant, 0);
    // The expected lines are built from the hops, whereas xifres_resum below works from the run's
    // outcome, so comparing them checks one source against the other.
    const std::vector<std::string> esperat = {
        "NUMERO DE MISSATGES GENERATS: " + std::to_string(r.generats),
        "NUMERO DE MISSATGES CIRCULANT: " + std::to_string(r.circulant),
        "NUMERO DE MISSATGES REBUTS: " + std::to_string(r.rebuts),
        "DISTANCIA MAXIMA: " + std::to_string(r.distancia_maxima),
        "DISTANCIA MITJANA: " + r.distancia_mitjana};
    const std::vector<std::string> linies = ax::xifres_resum(s.resum, c.protocol);
    EXPECT_EQ(linies, esperat);
    std::ostringstream informe;
    trameliquorvand::escriu_informe(s.resum, c.protocol, informe, [] {});
    for (const std::string& l : linies) {
      const std::size_t dos_punts = l.find(": ");
      // The report indents its labels by five blanks and puts a blank before the colon, so
      // "REBUTS: 40" in the page's form has to be looked up as "     ... REBUTS :".
      const std::string etiqueta = "     " + l.substr(0, dos_punts) + " :";
      const std::size_t p = informe.str().find(etiqueta);
      ASSERT_NE(p, std::string::npos) << l;
      const std::string resta =
          informe.str().substr(p, informe.str().find('\n', p) - p);
      // The blank in front of the figure makes it match whole: a value of 5 must not be accepted
      // because the report's line ends in 15.
      EXPECT_TRUE(resta.ends_with(" " + l.substr(dos_punts + 2))) << resta;
    }
  }
}

// Each node's counters add up what each event says it counted, and the
// summary comes from the deliveries.
TEST(AnimaXarxaSalts, TheCountersAddWhatEachHopSaysItCounted) {
  // Message 1 from 2 to 3 by way of 1; message 2 born and delivered at 4;
  // message 3 leaves 5, comes back and leaves again. Message 1's first
  // hand-off says it was counted as a pass, message 3's says not (as
  // protocol 1 and protocol 2 count them): the counters follow the flags.
  const std::vector<ax::salt> s = {
      {1, 2, 1, false, true, true},  {2, 4, 4, true, true, false},
      {3, 5, 1, false, true, false}, {1, 1, 3, false, false, true},
      {3, 1, 5, false, false, true}, {1, 3, 3, true, false, false},
      {3, 5, 1, false, false, true}, {3, 1, 1, true, false, false}};
  // Node 1, for example, hands on messages 1 and 3, both flagged as passes, and receives message
  // 3, which gives {0, 2, 1}. The events of different messages are interleaved, so the counting
  // cannot rely on a message's hops being next to each other.
  EXPECT_EQ(ax::comptadors_finals(s, 5),
            (std::vector<ax::comptadors>{
                {0, 2, 1}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 0}}));
  // Four messages are declared but the fourth has no event, so it counts as circulating: 4 - 3 =
  // 1. It also stays out of the average, which would otherwise be 5 / 4 = 1.25.
  const ax::resum r = ax::resumeix(s, 4);
  EXPECT_EQ(r.rebuts, 3);
  EXPECT_EQ(r.circulant, 1);
  EXPECT_EQ(r.distancia_maxima, 3);
  EXPECT_EQ(r.distancia_mitjana, "1.67");  // (2 + 0 + 3) / 3
}

// Going past the limit is not a failure of the run: it still ends ok, and the total is what tells
// the caller that the list is incomplete.
TEST(AnimaXarxaSalts, ARunPastTheLimitIsCountedButNotKept) {
  const ax::simulacio s = ax::simula(kAnell, 1, 50, 3, 10);
  ASSERT_EQ(s.resum.resultat, trameliquorvand::resum_execucio::estat::ok)
      << s.error;
  EXPECT_EQ(s.salts.size(), 10u);
  // The 50 deliveries alone account for 50 events, so a greater total proves that hand-offs beyond
  // the ten kept were counted too.
  EXPECT_GT(s.total_salts, 50);
  const ax::simulacio tot = ax::simula(kAnell, 1, 50, 3, ax::kMaxSalts);
  EXPECT_EQ(tot.total_salts, static_cast<std::int64_t>(tot.salts.size()));
}

// --- Graphviz ---------------------------------------------------------------------------

TEST(AnimaXarxaDisposicio, PlainOutputIsReadIntoPagePixels) {
  // Graphviz's plain format: the graph line gives scale, width and height, and each node line
  // gives name, x and y, in inches with y growing upwards. The edge and stop lines must be
  // tolerated although they add nothing to the positions.
  const std::string plain =
      "graph 1 2.5 1.5\n"
      "node 1 0.5 1 0.9 0.9 \"\" solid circle black lightgrey\n"
      "node 2 2 0.5 0.9 0.9 \"\" solid circle black lightgrey\n"
      "edge 1 2 4 0.5 1 1 1 1.5 0.5 2 0.5 solid black\n"
      "stop\n";
  const ax::disposicio d = ax::llegeix_plain(plain, 2);
  // 72 pixels an inch, 48 of margin, y downwards.
  EXPECT_DOUBLE_EQ(d.x[0], 84);
  // The vertical axis is flipped against the height of 1.5 inches: 48 + (1.5 - 1) * 72 = 84 for
  // node 1, and 48 + (1.5 - 0.5) * 72 = 120 for node 2.
  EXPECT_DOUBLE_EQ(d.y[0], 84);
  EXPECT_DOUBLE_EQ(d.x[1], 192);
  EXPECT_DOUBLE_EQ(d.y[1], 120);
  // The margin counts on both sides: 2.5 * 72 + 2 * 48 = 276 across and 1.5 * 72 + 2 * 48 = 204
  // down.
  EXPECT_DOUBLE_EQ(d.amplada, 276);
  EXPECT_DOUBLE_EQ(d.alcada, 204);
  // The short lines "node 1 0.5 1" are valid, since a name and two coordinates are enough. The
  // faults are a node never placed, a number out of range, a missing graph line and a width that
  // is not a number.
  const std::pair<std::string, std::string> dolents[] = {
      {"graph 1 2.5 1.5\nnode 1 0.5 1\n", "la posicio del node 2"},
      {"graph 1 2.5 1.5\nnode 1 0.5 1\nnode 3 1 1\n", "linia 3: s'esperava un node entre 1 i 2"},
      {"node 1 0.5 1\nnode 2 1 1\n", "una linia \"graph\""},
      {"graph 1 x\n", "linia 1: s'esperava \"graph escala"},
  };
  for (const auto& [text, diu] : dolents) {
    // The exception is caught by hand because its text is checked as well as its type; an
    // exception of any other type escapes and fails the test.
    try {
      ax::llegeix_plain(text, 2);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const base::error_programa& e) {
      EXPECT_NE(std::string(e.what()).find(diu), std::string::npos) << e.what();
    }
  }
}

TEST(AnimaXarxaDisposicio, GraphvizGivesTheSameLayoutEveryTime) {
  if (!te_programa("neato")) GTEST_SKIP() << "Graphviz (neato) is not installed";
  const ax::xarxa x = visualitza_xarxa::llegeix_xarxa("malla.net", kMalla);
  const std::string path = path_del_sistema();
  const ax::disposicio a = ax::disposa(x, path);
  const ax::disposicio b = ax::disposa(x, path);
  ASSERT_EQ(a.x.size(), 9u);
  // The coordinates are compared exactly, with no tolerance, because the page's bytes depend on
  // them.
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  // The bounds are strict: the margin around the drawing must keep every centre off the page's
  // border.
  for (std::size_t i = 0; i < a.x.size(); ++i) {
    EXPECT_GT(a.x[i], 0);
    EXPECT_LT(a.x[i], a.amplada);
    EXPECT_GT(a.y[i], 0);
    EXPECT_LT(a.y[i], a.alcada);
  }
}

// The search path is a folder that is never created, so this test needs no skip and gives the same
// result whether or not Graphviz is installed.
TEST(AnimaXarxaDisposicio, WithoutGraphvizTheToolSaysHowToGetIt) {
  carpeta d;
  escriu(d / "anell.net", kAnell);
  const resultat_cli r =
      cli({d / "anell.net", "--protocol", "1", "--missatges", "3", "-o",
           d / "p.html"},
          (d.cami() / "buida").string());
  EXPECT_EQ(r.estat, 3);
  EXPECT_NE(r.errors.find("no s'ha trobat el programa neato de Graphviz"),
            std::string::npos)
      << r.errors;
  EXPECT_NE(r.errors.find("apt-get install graphviz"), std::string::npos);
  EXPECT_FALSE(fs::exists(d / "p.html"));
}

TEST(AnimaXarxaDeterminisme, TheSameArgumentsGiveTheSamePageByteForByte) {
  if (!te_programa("neato")) GTEST_SKIP() << "Graphviz (neato) is not installed";
  carpeta d;
  escriu(d / "anell.net", kAnell);
  for (const char* protocol : {"1", "2"}) {
    SCOPED_TRACE(std::string("protocol ") + protocol);
    std::string pagines[2], resultats[2];
    // The two runs differ only in the names of their outputs, so equal pages also mean that a page
    // does not depend on the name it is written under.
    for (int i = 0; i < 2; ++i) {
      const std::string n = std::to_string(i);
      const resultat_cli r =
          cli({d / "anell.net", "--protocol", protocol, "--missatges", "200",
               "--llavor", "9", "-o", d / ("p" + n + ".html"), "--resultats",
               d / ("r" + n + ".txt")});
      ASSERT_EQ(r.estat, 0) << r.errors;
      pagines[i] = llegeix(d / ("p" + n + ".html"));
      resultats[i] = llegeix(d / ("r" + n + ".txt"));
    }
    EXPECT_EQ(resultats[0], resultats[1]);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both pages in full, as EXPECT_EQ
    // would.
    EXPECT_TRUE(pagines[0] == pagines[1]) << "the two pages differ";
    // Another seed is another run.
    const resultat_cli r =
        cli({d / "anell.net", "--protocol", protocol, "--missatges", "200",
             "--llavor", "10", "-o", d / "altra.html"});
    ASSERT_EQ(r.estat, 0) << r.errors;
    // A tool that ignored --llavor would pass the comparisons above; this one would catch it.
    EXPECT_NE(llegeix(d / "altra.html"), pagines[0]);
  }
}

// --- The page in a browser -----------------------------------------------------------

// Chromium from the CHROMIUM setting, or chromium / chromium-browser on PATH.
std::optional<fs::path> troba_chromium() {
  // An empty CHROMIUM counts as unset. A value that is set is returned without looking for the
  // file, so a wrong path makes the browser test fail instead of being skipped.
  if (const char* c = std::getenv("CHROMIUM"); c != nullptr && *c != '\0')
    return fs::path(c);
  for (const char* nom : {"chromium", "chromium-browser"})
    if (auto p = comu::troba_programa(nom, path_del_sistema()))
      return p;
  return std::nullopt;
}

// Runs headless Chromium with `extra` and the address, without a shell, its
// standard output into `sortida`; killed after a minute. Returns its status.
int executa_chromium(const fs::path& chromium, const fs::path& perfil,
                     const std::vector<std::string>& extra,
                     const std::string& adreca, const std::string& sortida) {
  std::vector<std::string> a = {chromium.string(),
                                "--headless",
                                "--disable-gpu",
                                "--disable-quic",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--user-data-dir=" + perfil.string()};
  // Chromium's sandbox will not start as root; users are not root.
  if (::geteuid() == 0) a.push_back("--no-sandbox");
  a.insert(a.end(), extra.begin(), extra.end());
  a.push_back(adreca);
  // argv points into the strings of a, so it is built only after the last push_back, as growing
  // the vector could move them. The list must end in a null pointer.
  std::vector<char*> argv;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t accions;
  posix_spawn_file_actions_init(&accions);
  // With --dump-dom Chromium prints the DOM on standard output, so descriptor 1 goes to the file
  // the caller reads afterwards. O_TRUNC clears whatever an earlier run left there.
  posix_spawn_file_actions_addopen(&accions, 1, sortida.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&accions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn takes a path and does not search PATH, so the program has to be located
  // beforehand.
  const int err =
      posix_spawn(&pid, a[0].c_str(), &accions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&accions);
  if (err != 0) return -1;
  // The steady clock is not moved by changes to the system time, so the limit stays a real minute.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int estat = 0;
  while (true) {
    // WNOHANG makes waitpid return 0 while the browser is still running, which lets the loop check
    // the deadline between polls.
    const pid_t r = waitpid(pid, &estat, WNOHANG);
    if (r == pid) return WIFEXITED(estat) ? WEXITSTATUS(estat) : -1;
    if (r < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > limit) {
      // SIGKILL cannot be ignored, so the blocking wait that follows ends and collects the child,
      // leaving no zombie. The result -2 tells a timeout from the -1 of a failed start or a death
      // by signal.
      kill(pid, SIGKILL);
      waitpid(pid, &estat, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The value of attribute `nom` in the tag that starts at `inici`.
std::int64_t atribut(const std::string& dom, std::size_t inici,
                     const std::string& nom) {
  // The end of the tag bounds the search: an attribute missing here but present in a later tag
  // gives -1, which no real counter equals, rather than the neighbour's value.
  const std::size_t fi = dom.find('>', inici);
  const std::size_t p = dom.find(" " + nom + "=\"", inici);
  if (p == std::string::npos || p > fi) return -1;
  // The 3 skips the blank, the equals sign and the opening quote around the name; stoll then stops
  // at the closing quote.
  return std::stoll(dom.substr(p + nom.size() + 3));
}

// The data-node elements of the DOM and their counters.
std::map<std::int64_t, ax::comptadors> llegeix_dom(const std::string& dom) {
  std::map<std::int64_t, ax::comptadors> r;
  // The DOM is searched as plain text, so a node is found only if its tag begins exactly like
  // this, with the class as first attribute.
  for (auto p = dom.find("<g class=\"node\""); p != std::string::npos;
       p = dom.find("<g class=\"node\"", p + 1))
    r[atribut(dom, p, "data-node")] = {atribut(dom, p, "data-mis-origen"),
                                       atribut(dom, p, "data-mis-intermediari"),
                                       atribut(dom, p, "data-mis-desti")};
  return r;
}

TEST(AnimaXarxaNavegador, TheFinalStateInTheDomIsTheResultsFileRowByRow) {
  const auto chromium = troba_chromium();
  if (!chromium) GTEST_SKIP() << "Chromium is not installed (or set CHROMIUM)";
  if (!te_programa("neato")) GTEST_SKIP() << "Graphviz (neato) is not installed";
  carpeta d;
  escriu(d / "malla.net", kMalla);
  escriu(d / "buida.html", "<!DOCTYPE html><html><body></body></html>\n");
  // Kept outside the loop so that the empty page is photographed once, in the first round, and
  // serves both protocols.
  std::string buida_png;
  for (int protocol : {1, 2}) {
    SCOPED_TRACE("protocol " + std::to_string(protocol));
    const std::string p = "p" + std::to_string(protocol);
    const resultat_cli r =
        cli({d / "malla.net", "--protocol", std::to_string(protocol),
             "--missatges", "25", "--llavor", "11", "-o", d / (p + ".html"),
             "--resultats", d / (p + ".txt")});
    ASSERT_EQ(r.estat, 0) << r.errors;
    const std::string adreca = "file://" + d / (p + ".html");

    // The #fi fragment makes the page open at the end of the replay, so the dump holds the final
    // counters without waiting for the animation.
    ASSERT_EQ(executa_chromium(*chromium, d.cami() / ("perfil" + p),
                               {"--dump-dom"}, adreca + "#fi", d / (p + ".dom")),
              0);
    const auto dom = llegeix_dom(llegeix(d / (p + ".dom")));
    const auto files = visualitza_xarxa::llegeix_resultats(
        "resultats.txt", llegeix(d / (p + ".txt")), 9, "malla.net");
    // Equal sizes together with the lookup of each row's node below show that the page has no node
    // missing and none too many.
    ASSERT_EQ(dom.size(), files.size());
    std::int64_t moviment = 0;
    for (const auto& f : files) {
      SCOPED_TRACE("node " + std::to_string(f.id));
      ASSERT_TRUE(dom.count(f.id));
      const ax::comptadors esperat{f.mis_origen, f.mis_intermediari, f.mis_desti};
      EXPECT_EQ(dom.at(f.id), esperat);
      moviment += f.mis_intermediari;
    }
    // Guards against an empty agreement, where page and file match because nothing was ever passed
    // on.
    EXPECT_GT(moviment, 0);
    // #N shows the state after N events: the counters of the first N hops
    // of the page's own data.
    const std::string html = llegeix(d / (p + ".html"));
    // The 8 is the length of "salts: [", which leaves ini on the first number of the list.
    const std::size_t ini = html.find("salts: [") + 8;
    std::vector<ax::salt> passos;
    {
      std::istringstream in(html.substr(ini, html.find(']', ini) - ini));
      std::int64_t m, de, a, f;
      char coma;
      // Reads four numbers an event and splits the last into its flags, so 6 becomes originated
      // and passed on, not delivered. The comma after the event is consumed in the body; after the
      // final event there is none, that read fails, and the failed stream ends the loop.
      while (in >> m >> coma >> de >> coma >> a >> coma >> f) {
        passos.push_back({static_cast<std::int32_t>(m),
                          static_cast<std::int32_t>(de),
                          static_cast<std::int32_t>(a), (f & 1) != 0,
                          (f & 2) != 0, (f & 4) != 0});
        in >> coma;
      }
    }
    // Each of the 25 messages gives at least its delivery, so ten or fewer events would mean the
    // list was misread; it also keeps the midpoint well away from both ends.
    ASSERT_GT(passos.size(), 10u);
    const std::size_t mig = passos.size() / 2;
    ASSERT_EQ(executa_chromium(*chromium, d.cami() / ("perfil" + p),
                               {"--dump-dom"}, adreca + "#" + std::to_string(mig),
                               d / (p + "_mig.dom")),
              0);
    // The expected state comes from the library's own counting over the first mig events, so the
    // page's script is checked against a separate implementation.
    const auto a_mig = ax::comptadors_finals(
        std::vector<ax::salt>(passos.begin(), passos.begin() + static_cast<std::ptrdiff_t>(mig)), 9);
    const auto dom_mig = llegeix_dom(llegeix(d / (p + "_mig.dom")));
    ASSERT_EQ(dom_mig.size(), 9u);
    for (const auto& [node, c] : dom_mig)
      EXPECT_EQ(c, a_mig[static_cast<std::size_t>(node - 1)]) << "node " << node;

    // Without #fi the page opens at the start: every counter 0.
    ASSERT_EQ(executa_chromium(*chromium, d.cami() / ("perfil" + p),
                               {"--dump-dom"}, adreca, d / (p + "_0.dom")),
              0);
    for (const auto& [node, c] : llegeix_dom(llegeix(d / (p + "_0.dom"))))
      EXPECT_EQ(c, ax::comptadors{}) << "node " << node;

    // A screenshot of the page against one of an empty page: a drawing
    // compresses to many times the bytes of a white rectangle.
    const std::vector<std::string> mida = {"--window-size=1000,700"};
    // The image goes to the file named by --screenshot, so standard output is only a log here.
    // Both kinds of page are taken at the same window size, without which their file sizes could
    // not be compared.
    auto captura = [&](const std::string& url, const std::string& png) {
      std::vector<std::string> e = mida;
      e.push_back("--screenshot=" + png);
      return executa_chromium(*chromium, d.cami() / "perfil_captura", e, url,
                              d / "captura.log");
    };
    if (buida_png.empty()) {
      ASSERT_EQ(captura("file://" + d / "buida.html", d / "buida.png"), 0);
      buida_png = llegeix(d / "buida.png");
      // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of
      // 1.
      ASSERT_EQ(buida_png.compare(1, 3, "PNG"), 0);
    }
    ASSERT_EQ(captura(adreca + "#fi", d / (p + ".png")), 0);
    const std::string png = llegeix(d / (p + ".png"));
    ASSERT_EQ(png.compare(1, 3, "PNG"), 0);
    EXPECT_GT(png.size(), 5 * buida_png.size())
        << "page " << png.size() << " bytes, empty page " << buida_png.size();
  }
}

}  // namespace
