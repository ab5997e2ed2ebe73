// The console program: wires standard input and output, the seed (the time
// of day, or --llavor S), and the working directory, then runs.
#include <chrono>
#include <csignal>
#include <ctime>
#include <iostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/neteja.h"
#include "random/random.h"
#include "trameliquorvand/opcions.h"
#include "trameliquorvand/trameliquorvand.h"

namespace {

std::chrono::nanoseconds hora_del_dia() {
  const auto ara = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(ara);
  const std::tm local = *std::localtime(&t);
  const auto fraccio = ara - std::chrono::floor<std::chrono::seconds>(ara);
  return std::chrono::hours(local.tm_hour) +
         std::chrono::minutes(local.tm_min) +
         std::chrono::seconds(local.tm_sec) +
         std::chrono::duration_cast<std::chrono::nanoseconds>(fraccio);
}

bool es_terminal() {
#if __has_include(<unistd.h>)
  return isatty(STDOUT_FILENO) == 1;
#else
  return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // Output to a pipe whose reader has gone (`| head -1`) ends the program
  // quietly with SIGPIPE (status 141), as other Unix filters end, even when
  // the parent left the signal ignored. A write past the file-size limit is
  // an error the program reports, not a signal that ends it. Closed
  // standard streams are opened onto /dev/null, and SIGINT, SIGTERM and
  // SIGHUP remove a results file's temporary before they end the program
  // (llegir_fitxer/neteja.h).
  std::signal(SIGPIPE, SIG_DFL);
  llegir_fitxer::prepara_proces();
  std::ios::sync_with_stdio(false);
  // On a terminal every line shows as it is made; into a file or a pipe the
  // output goes in large blocks.
  static char bufer[1 << 20];
  if (es_terminal())
    std::cout << std::unitbuf;
  else
    std::cout.rdbuf()->pubsetbuf(bufer, sizeof bufer);
  const auto opcions = trameliquorvand::analitza_opcions(
      std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (const auto* error = std::get_if<std::string>(&opcions)) {
    std::cerr << trameliquorvand::kNomPrograma << ": " << *error << '\n';
    return trameliquorvand::kEstatOpcioDolenta;
  }
  const auto llavor = std::get<trameliquorvand::opcions_programa>(opcions).llavor;
  llegir_fitxer::sistema_disc fitxers(".");
  const trameliquorvand::entorn env{
      .entrada = std::cin,
      .sortida = std::cout,
      .errors = std::cerr,
      .llavor = llavor ? *llavor : aleatori::llavor_de_hora(hora_del_dia()),
      .fitxers = fitxers,
  };
  return trameliquorvand::executar(env);
}
