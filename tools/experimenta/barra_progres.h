// The sweep's progress bar on the error stream: one line redrawn in place
// (carriage return) with the runs done, the runs to do and, once some are
// done, the time left at the pace so far.
//
// Thread safety: one thread (the sweep's).
#ifndef TOOLS_EXPERIMENTA_BARRA_PROGRES_H_
#define TOOLS_EXPERIMENTA_BARRA_PROGRES_H_

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace experimenta {

// A duration as the bar writes it: "m:ss", or "h:mm:ss" from an hour,
// rounded to the second; negative as 0.
std::string durada(double segons);

class barra_progres {
 public:
  // Draws nothing unless `activa` (the error stream is a terminal).
  barra_progres(std::ostream& errors, bool activa, std::int64_t total);

  // Draws the bar for `fets` runs of the total done.
  void mostra(std::int64_t fets);
  // Clears the bar's line before another line is written there.
  void esborra();

 private:
  std::ostream& errors_;
  const bool activa_;
  const std::int64_t total_;
  const std::chrono::steady_clock::time_point inici_;
  bool mostrada_ = false;
};

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_BARRA_PROGRES_H_
