/*
 * Writes tool outputs through sistema_disc: crea gives a file or the reason for refusing, the text
 * goes in, and confirma comes last, reached only when no write reported an error.
 */
#include "tools/comu/fitxers.h"

#include "llegir_fitxer/fitxers.h"

namespace comu {

std::optional<std::string> escriu_fitxer(const std::filesystem::path& p,
                                         const std::string& text) {
  llegir_fitxer::sistema_disc disc(".");
  llegir_fitxer::creacio c = disc.crea(p.string());
  if (!c.fitxer) return c.motiu;
  if (auto e = c.fitxer->escriu(text)) return e;
  return c.fitxer->confirma();
}

std::optional<std::string> escriu_fitxer_per_blocs(
    const std::filesystem::path& p,
    const std::function<void(const std::function<bool(std::string_view)>&)>&
        escriu) {
  llegir_fitxer::sistema_disc disc(".");
  llegir_fitxer::creacio c = disc.crea(p.string());
  if (!c.fitxer) return c.motiu;
  std::optional<std::string> error;
  // `escriu` must stop at the first false: each call replaces `error`, which is read only after
  // `escriu` returns.
  escriu([&](std::string_view bloc) {
    error = c.fitxer->escriu(bloc);
    return !error;
  });
  if (error) return error;
  return c.fitxer->confirma();
}

}  // namespace comu
