/*
 * Parses the arguments once, then prints the help, runs a sweep or joins shard files according to
 * the result; error_arguments alone is caught here and becomes one message line and status 2.
 */
#include "tools/experimenta_lib.h"

#include <ostream>

namespace experimenta {

int executa_linia_ordres(const std::vector<std::string>& arguments,
                         const context& c, std::ostream& sortida,
                         std::ostream& errors) {
  try {
    const ordre o = analitza_arguments(arguments);
    if (o.ajuda) {
      sortida << text_ajuda();
      sortida.flush();
      return 0;
    }
    return o.uneix.empty() ? escombra(o, c, sortida, errors)
                           : uneix(o, c, sortida, errors);
  } catch (const error_arguments& e) {
    errors << kNomPrograma << ": " << e.what() << '\n';
    return 2;
  }
}

}  // namespace experimenta
