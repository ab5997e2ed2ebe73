// The messages of a sweep dealt over ranks, as bytes: a run asked for (its
// network's text only the first time a rank is sent that network) and its
// outcome sent back, rows and figures whole. Both ranks run the same build,
// so numbers go in this machine's own byte order.
//
// Thread safety: pure functions; a lector belongs to one thread.
#ifndef MPI_SERIALITZACIO_H_
#define MPI_SERIALITZACIO_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/experimenta/executors.h"

namespace trameliquorvand_mpi {

// A message that does not read as the kind expected: what() names what was
// cut short or out of range.
class error_missatge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A run as a worker rank gets it: the request's values, the network named
// by its index and its text carried along when `contingut` is set.
struct peticio_rebuda {
  experimenta::peticio_execucio p;  // p.contingut left null
  bool amb_consola = false;         // keep the console text
  std::optional<std::string> contingut;
};

// REQUIRES: p.contingut is set when amb_xarxa.
std::string codifica_peticio(const experimenta::peticio_execucio& p,
                             bool amb_xarxa);
// Throws error_missatge.
peticio_rebuda descodifica_peticio(std::string_view bytes);

// A run's outcome, with its console text when it was kept (`consola`).
struct resultat_enviat {
  std::size_t index = 0;
  experimenta::resultat_execucio r;
  std::optional<std::string> consola;
};

std::string codifica_resultat(const resultat_enviat& r);
// Throws error_missatge.
resultat_enviat descodifica_resultat(std::string_view bytes);

}  // namespace trameliquorvand_mpi

#endif  // MPI_SERIALITZACIO_H_
