/*
 * Redraws a one-line progress bar on a stream and erases it on request. The clock started in the
 * constructor gives the pace from which the time left is worked out, and a flag remembers whether
 * a bar is showing, so erasing twice in a row writes just once.
 */
#include "tools/experimenta/barra_progres.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace experimenta {

std::string durada(double segons) {
  // Rounding comes before the split into units, so 59.6 becomes 60 and then "1:00", not "0:60".
  const auto s = static_cast<std::int64_t>(std::llround(std::max(0.0, segons)));
  std::string r;
  auto dues = [](std::int64_t v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
  };
  if (s >= 3600)
    r = std::to_string(s / 3600) + ":" + dues(s / 60 % 60);
  else
    r = std::to_string(s / 60);
  return r + ":" + dues(s % 60);
}

barra_progres::barra_progres(std::ostream& errors, bool activa,
                             std::int64_t total)
    : errors_(errors),
      activa_(activa),
      total_(total),
      inici_(std::chrono::steady_clock::now()) {}

void barra_progres::mostra(std::int64_t fets) {
  if (!activa_) return;
  constexpr std::int64_t kAmple = 30;
  // A total of 0 gives a full bar and avoids dividing by zero. Otherwise fets must lie between 0
  // and total_, or one of the string lengths below goes negative.
  const std::int64_t plens = total_ > 0 ? fets * kAmple / total_ : kAmple;
  const double passats =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inici_)
          .count();
  std::string s = "\r[" + std::string(static_cast<std::size_t>(plens), '#') +
                  std::string(static_cast<std::size_t>(kAmple - plens), '.') +
                  "] " + std::to_string(fets) + " fetes, " +
                  std::to_string(total_ - fets) + " per fer";
  if (fets > 0 && fets < total_)
    s += ", queden ~" + durada(passats / static_cast<double>(fets) *
                               static_cast<double>(total_ - fets));
  s += "   ";
  errors_ << s << std::flush;
  mostrada_ = true;
}

void barra_progres::esborra() {
  if (!activa_ || !mostrada_) return;
  errors_ << '\r' << std::string(80, ' ') << '\r' << std::flush;
  mostrada_ = false;
}

}  // namespace experimenta
