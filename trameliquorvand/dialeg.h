// The start-up dialogue: the banner and the three questions (how many
// messages, which protocol, the path of the network file).
//
// Thread safety: none; the driver's thread only, before any agent exists.
#ifndef TRAMELIQUORVAND_DIALEG_H_
#define TRAMELIQUORVAND_DIALEG_H_

#include <cstdint>
#include <ostream>

#include "llegir_fitxer/llegir_fitxer.h"
#include "trameliquorvand/consola.h"

namespace trameliquorvand {

struct respostes {
  std::int32_t num_missatges = 0;
  std::int32_t protocol = 0;
  llegir_fitxer::ruta ruta;
};

// Shows the banner, asks the three questions and reads the answers. A
// negative number of messages, or a number that names no protocol (see
// kProtocols), ends the dialogue with an error line.
respostes dialeg(entrada_consola& entrada, std::ostream& sortida);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_DIALEG_H_
