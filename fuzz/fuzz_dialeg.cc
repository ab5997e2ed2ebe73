// The dialogue on arbitrary bytes: the input is the whole standard input
// (the message count, the protocol, the path read character by character,
// then the report's two key presses). The network is fixed, a small one on
// which every run can complete under both protocols, stored as "x.net".
// Runs asking for more than kMaxMissatges messages are cut short through the
// allocation hook, which stands for memory that cannot be had, so every run
// stays small; they must then end in the program's memory error. Inputs
// asking for more than kMaxDemanats are skipped: the program reserves room
// for the routes of all the messages asked for before it draws the first
// one, which the hook does not see, and a reservation of gigabytes trips
// libFuzzer's malloc limit. The count is read with the program's own console
// reader.
//
// Every input must end with exit 0 and a silent stderr, or exit 1 and one
// "trameliquorvand: " line. A run that ends normally after drawing messages
// must have written resultats.txt and shown the whole report.
#include <cstddef>
#include <cstdint>
#include <new>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz/comu.h"
#include "trameliquorvand/consola.h"

namespace {

constexpr int kMaxMissatges = 40;
constexpr int kMaxDemanats = 100000;

bool massa_demanats(const std::string& entrada) {
  std::istringstream in(entrada);
  trameliquorvand::entrada_consola consola(in);
  try {
    return consola.llegir_enter("") > kMaxDemanats;
  } catch (const base::error_programa&) {
    return false;
  }
}

// Nodes 1-4 in a ring, 5 hanging from 1, and a self loop at 3.
constexpr char kXarxa[] =
    "*Vertices 5\n1 \"1\"\n2 \"2\"\n3 \"3\"\n4 \"4\"\n5 \"5\"\n*Edges\n"
    "1 2\n2 3\n3 4\n4 1\n1 5\n3 3\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dades,
                                      std::size_t mida) {
  const std::string entrada(reinterpret_cast<const char*>(dades), mida);
  if (massa_demanats(entrada)) return -1;
  int reservats = 0;
  const comprovacio::execucio r =
      fuzz::executa(entrada, kXarxa, 1, [&](trameliquorvand::entorn& env) {
        env.abans_de_reservar = [&](std::string_view que) {
          if (que == "missatge" && ++reservats > kMaxMissatges)
            throw std::bad_alloc();
        };
      });
  fuzz::comprova_final(r);
  if (reservats > kMaxMissatges &&
      r.errors.find("no hi ha prou memoria") == std::string::npos)
    fuzz::falla("a run cut short by the hook did not say so: " + r.errors);
  if (r.estat == 0 && reservats > 0) {
    if (!r.resultats) fuzz::falla("exit 0 after messages, no resultats.txt");
    if (r.sortida.find("PREM UNA TECLA I PREM ENTER PER A FINALITZAR") ==
        std::string::npos)
      fuzz::falla("exit 0 after messages, report incomplete");
  }
  return 0;
}
