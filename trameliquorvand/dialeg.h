// The start-up dialogue: the banner and the three questions (how many
// messages, which protocol, the path of the network file).
//
// Thread safety: none; the driver's thread only, before any agent exists.
#ifndef TRAMELIQUORVAND_DIALEG_H_
#define TRAMELIQUORVAND_DIALEG_H_

#include <cstdint>
#include <ostream>
#include <string>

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

// What the dialogue prints when its answers come from elsewhere than a
// terminal (the terminal's echo of them is not the program's): the banner
// and the three questions, each followed by the line ends dialeg() writes.
// For callers that write a run's console text without the dialogue.
std::string text_preguntes();

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_DIALEG_H_
