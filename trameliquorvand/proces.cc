/*
 * Picks standard output's buffering by whether a terminal reads it, and builds the time of day
 * from the system clock.
 */
#include "trameliquorvand/proces.h"

#include <ctime>
#include <iostream>

#if __has_include(<unistd.h>)
#include <unistd.h>
#endif

namespace trameliquorvand {
namespace {

bool sortida_es_terminal() {
#if __has_include(<unistd.h>)
  return isatty(STDOUT_FILENO) == 1;
#else
  return true;
#endif
}

}  // namespace

void prepara_sortida_estandard() {
  std::ios::sync_with_stdio(false);
  // Static because std::cout goes on using the buffer after this function returns.
  static char bufer[1 << 20];
  if (sortida_es_terminal())
    std::cout << std::unitbuf;
  else
    std::cout.rdbuf()->pubsetbuf(bufer, sizeof bufer);
}

std::chrono::nanoseconds hora_del_dia() {
  const auto ara = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(ara);
  const std::tm local = *std::localtime(&t);
  // to_time_t carries whole seconds, so the fraction is added back: 01:02:03.5 gives 3723.5 s.
  const auto fraccio = ara - std::chrono::floor<std::chrono::seconds>(ara);
  return std::chrono::hours(local.tm_hour) +
         std::chrono::minutes(local.tm_min) +
         std::chrono::seconds(local.tm_sec) +
         std::chrono::duration_cast<std::chrono::nanoseconds>(fraccio);
}

}  // namespace trameliquorvand
