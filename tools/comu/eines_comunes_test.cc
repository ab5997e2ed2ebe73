/*
 * Exercises the tools' shared helpers against the real file system and real child processes:
 * number parsing and formatting, program lookup and running, whole-file writing, and temporary
 * folders. The program and file tests build what they need inside a prova_eines::carpeta_temporal,
 * so their leftovers go with it. The last test changes TMPDIR for the whole process and puts it
 * back before it ends.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "tools/comu/carpeta_temporal.h"
#include "tools/comu/fitxers.h"
#include "tools/comu/nombres.h"
#include "tools/comu/processos.h"
#include "tools/prova_eines.h"

namespace fs = std::filesystem;

namespace {

using prova_eines::llegeix;

// --- Numbers ------------------------------------------------------------------

TEST(Nombres, UnEnterHaDeSerTotElText) {
  struct cas {
    const char* text;
    std::optional<std::int64_t> enter;
    std::optional<std::uint64_t> natural;
  };
  // The large values sit on the limits: 2^63 - 1 fits both types, one more fits only the unsigned
  // one, and 2^64 fits neither. Texts such as "1x", "0x10" and "1.0" begin with a valid digit, so
  // they show that a number followed by something else is refused, not cut short.
  const cas casos[] = {
      {"0", 0, 0u},
      {"42", 42, 42u},
      {"-7", -7, std::nullopt},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max(),
       9223372036854775807u},
      {"9223372036854775808", std::nullopt, 9223372036854775808u},
      {"18446744073709551615", std::nullopt,
       std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {" 1", std::nullopt, std::nullopt},
      {"1 ", std::nullopt, std::nullopt},
      {"+1", std::nullopt, std::nullopt},
      {"1x", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1.0", std::nullopt, std::nullopt},
  };
  for (const cas& c : casos) {
    EXPECT_EQ(comu::enter(c.text), c.enter) << "'" << c.text << "'";
    EXPECT_EQ(comu::natural(c.text), c.natural) << "'" << c.text << "'";
  }
  // A view that stops before the end of its buffer is read up to its end.
  EXPECT_EQ(comu::enter(std::string_view("123", 2)), 12);
}

TEST(Nombres, DecimalsFixosIElTextMesCurt) {
  EXPECT_EQ(comu::decimal(1.0 / 3.0, 2), "0.33");
  EXPECT_EQ(comu::decimal(2.0, 3), "2.000");
  EXPECT_EQ(comu::decimal(1234567.891, 0), "1234568");
  // The value rounds to zero but keeps its sign.
  EXPECT_EQ(comu::decimal(-0.004, 2), "-0.00");
  EXPECT_EQ(comu::decimal(1e20, 1), "100000000000000000000.0");
  // The largest double in full fits; only a value past 400 characters fails.
  EXPECT_EQ(comu::decimal(std::numeric_limits<double>::max(), 6).size(),
            309u + 7u);
  // 309 digits before the point, the point and 60 decimals make 370 characters, still inside the
  // 400 of the buffer.
  EXPECT_EQ(comu::decimal(std::numeric_limits<double>::max(), 60).size(),
            309u + 61u);

  EXPECT_EQ(comu::exacte(2.5), "2.5");
  EXPECT_EQ(comu::exacte(0.1), "0.1");
  EXPECT_EQ(comu::exacte(3.0), "3");
  EXPECT_EQ(comu::exacte(1e20), "1e+20");
  EXPECT_EQ(comu::exacte(1.0 / 3.0), "0.3333333333333333");
  // The shortest text must lose nothing: read back, it gives the same double, bit for bit, so
  // plain equality is right here.
  EXPECT_EQ(std::stod(comu::exacte(2.0 / 7.0)), 2.0 / 7.0);
  // A NaN is not equal even to itself, so its text is compared.
  EXPECT_EQ(comu::exacte(std::nan("")), "nan");
}

// --- Programs -----------------------------------------------------------------

TEST(Processos, TrobaNomesFitxersExecutables) {
  const prova_eines::carpeta_temporal t;
  const fs::path a = fs::path(t.ruta("a"));
  const fs::path b = fs::path(t.ruta("b"));
  fs::create_directories(a);
  fs::create_directories(b);
  std::ofstream(a / "eina") << "#!/bin/sh\n";  // not executable
  std::ofstream(b / "eina") << "#!/bin/sh\n";
  fs::permissions(b / "eina", fs::perms::owner_all);
  // A folder normally has execute bits too, so only the check for a regular file can turn this one
  // down.
  fs::create_directories(a / "carpeta");

  // The search passes over a/eina, which has no execute bit, and the empty folder between the two
  // colons, and then reaches b.
  EXPECT_EQ(comu::troba_programa("eina", a.string() + "::" + b.string()),
            b / "eina");
  EXPECT_EQ(comu::troba_programa("eina", a.string()), std::nullopt);
  EXPECT_EQ(comu::troba_programa("carpeta", a.string()), std::nullopt);
  EXPECT_EQ(comu::troba_programa("eina", ""), std::nullopt);
}

TEST(Processos, ExecutaSenseShellIDonaLEstat) {
  const auto sh = comu::troba_programa("sh", prova_eines::path_del_sistema());
  ASSERT_TRUE(sh) << "no sh on PATH";
  const prova_eines::carpeta_temporal t;

  // The arguments arrive as they are: no shell splits or expands them.
  const std::string arg = "a \"b\" $HOME 'c' *";
  // After -c and its script, sh takes "_" as $0, so `arg` becomes $1. The script writes to a
  // relative name, which shows the child's working folder, and ends with 3, a status that no
  // default would give.
  comu::resultat_execucio r =
      comu::executa(*sh, {"-c", "printf %s \"$1\" > arg.txt; exit 3", "_", arg},
                    t.cami());
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.estat, 3);
  EXPECT_EQ(llegeix(t.cami() / "arg.txt"), arg);  // written in `carpeta`

  // $$ is the shell's own process id, and signal 9 cannot be caught, so the child surely ends by a
  // signal without an exit status.
  r = comu::executa(*sh, {"-c", "kill -9 $$"});
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.estat, -1);  // killed by a signal, which is named
  EXPECT_EQ(r.senyal, 9);
  EXPECT_EQ(comu::com_ha_acabat(r), "l'ha aturat el senyal 9 (Killed)");

  // Here the start itself fails: -1 comes with a reason in `error`, while the killed child above
  // gave -1 with `error` empty.
  r = comu::executa(t.cami() / "no_hi_es", {});
  EXPECT_EQ(r.estat, -1);
  EXPECT_NE(r.error, "");
}

// --- Files ---------------------------------------------------------------------

TEST(Fitxers, EscriuElTextTalComEsIDiuSiHaPogut) {
  const prova_eines::carpeta_temporal t;
  // The length is given because the text holds a NUL, where a plain C string would end; the CR and
  // the NUL must both reach the file unchanged.
  const std::string bytes("a\r\nb\0c\n", 7);
  const fs::path f = t.cami() / "f.txt";
  // The old text is longer than the new one, so a write that did not truncate would leave a tail
  // for the next check to see.
  std::ofstream(f) << "un text mes llarg que el nou";
  EXPECT_EQ(comu::escriu_fitxer(f, bytes), std::nullopt);
  EXPECT_EQ(llegeix(f), bytes);  // replaced, not appended to
  EXPECT_EQ(comu::escriu_fitxer(f, ""), std::nullopt);
  EXPECT_EQ(llegeix(f), "");
  EXPECT_EQ(comu::escriu_fitxer(t.cami() / "no_hi_es" / "f.txt", "x"),
            "No such file or directory");
  EXPECT_EQ(comu::escriu_fitxer(t.cami(), "x"),
            "es una carpeta, no un fitxer regular");
  // A FIFO is refused at once, never waited on.
  ASSERT_EQ(::mkfifo((t.cami() / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(comu::escriu_fitxer(t.cami() / "fifo", "x"),
            "es una canonada (FIFO), no un fitxer regular");
  std::set<std::string> noms;
  for (const auto& e : fs::directory_iterator(t.cami()))
    noms.insert(e.path().filename().string());
  // Listing the folder shows that neither the finished writes nor the refused ones left an extra
  // file behind.
  EXPECT_EQ(noms, (std::set<std::string>{"f.txt", "fifo"}));  // no temporary
}

// --- Temporary folders ----------------------------------------------------------

TEST(CarpetaTemporal, BuidaUnicaIEsborradaAmbElQueConte) {
  // Declared outside the block so that the path outlives the folder it names and can be looked up
  // after the destructor has run.
  fs::path primera;
  {
    const comu::carpeta_temporal a("eines_comunes_test.");
    const comu::carpeta_temporal b("eines_comunes_test.");
    primera = a.cami();
    EXPECT_NE(a.cami(), b.cami());
    EXPECT_EQ(a.cami().parent_path(), fs::temp_directory_path());
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(a.cami().filename().string().rfind("eines_comunes_test.", 0), 0u);
    ASSERT_TRUE(fs::is_directory(a.cami()));
    EXPECT_TRUE(fs::is_empty(a.cami()));
    // A nested file makes the destructor remove a whole tree, which deleting an empty folder would
    // not do.
    fs::create_directories(a.cami() / "sub");
    std::ofstream(a.cami() / "sub" / "f") << "x";
  }
  EXPECT_FALSE(fs::exists(primera));
}

TEST(CarpetaTemporal, SenseCarpetaDelSistemaUnaLinia) {
  const char* abans = std::getenv("TMPDIR");
  // Copied, because the setenv calls below may invalidate the pointer that getenv gave.
  const std::string guardat = abans != nullptr ? abans : "";
  // Must be made before TMPDIR changes: its own constructor asks for the system's temporary
  // folder, which would throw under the values below.
  const prova_eines::carpeta_temporal t;
  struct cas {
    std::string tmpdir;
    std::string diu;
  };
  // temp_directory_path fails both for a path that does not exist and for one that is a regular
  // file, so each case reaches the first throw of the constructor.
  const cas casos[] = {
      {(t.cami() / "no_hi_es").string(),
       "no hi ha cap carpeta temporal per a Graphviz (TMPDIR): "},
      {t.posa("fitxer", "x"),
       "no hi ha cap carpeta temporal per a Graphviz (TMPDIR): "},
  };
  for (const cas& c : casos) {
    ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
    try {
      const comu::carpeta_temporal x("p.", "per a Graphviz");
      ADD_FAILURE() << "made " << x.cami() << " under " << c.tmpdir;
    } catch (const base::error_programa& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.diu, 0), 0u) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
  }
  // An unset TMPDIR is not the same as an empty one, so it is unset again if it was not there at
  // the start.
  if (abans != nullptr)
    ::setenv("TMPDIR", guardat.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
}

}  // namespace
