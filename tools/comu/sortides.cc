/*
 * Guards a tool's run: it prepares the process, tells whether two names lead to the same file, and
 * turns exceptions into an error line and status 1. comprova_diferents rests on identitat_de,
 * which compares files by device and inode, not by spelling.
 */
#include "tools/comu/sortides.h"

#include <sys/stat.h>

#include <new>
#include <ostream>
#include <system_error>

#include "base/error.h"
#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/neteja.h"

namespace comu {

void inicia_eina() { llegir_fitxer::prepara_proces(); }

std::optional<identitat_fitxer> identitat_de(const std::string& nom) {
  struct stat st;
  if (::stat(nom.c_str(), &st) == 0)
    return identitat_fitxer{static_cast<std::int64_t>(st.st_dev),
                            static_cast<std::int64_t>(st.st_ino),
                            {}};
  // Not there yet (or a link to nothing): where it would be made.
  const std::filesystem::path cami = llegir_fitxer::segueix_enllacos(nom).cami;
  // A bare name such as "out.csv" has no parent path, so its folder is the current one.
  // "./out.csv" then gets the same identity: that folder's device and inode plus "out.csv".
  const std::filesystem::path pare =
      cami.parent_path().empty() ? "." : cami.parent_path();
  if (cami.filename().empty() || ::stat(pare.c_str(), &st) != 0)
    return std::nullopt;
  return identitat_fitxer{static_cast<std::int64_t>(st.st_dev),
                          static_cast<std::int64_t>(st.st_ino),
                          cami.filename().string()};
}

std::optional<std::string> comprova_diferents(
    const std::vector<fitxer_nomenat>& entrades,
    const std::vector<fitxer_nomenat>& sortides) {
  struct vist {
    const fitxer_nomenat* f;
    std::optional<identitat_fitxer> id;
  };
  std::vector<vist> vistos;
  for (const fitxer_nomenat& e : entrades) vistos.push_back({&e, identitat_de(e.nom)});
  for (const fitxer_nomenat& s : sortides) {
    const std::optional<identitat_fitxer> id = identitat_de(s.nom);
    // Two unknown identities would compare equal as empty optionals, so an output without one is
    // not compared.
    if (id)
      for (const vist& v : vistos)
        if (v.id == id)
          return s.etiqueta + ": " + base::cita(s.nom) +
                 " es el mateix fitxer que " + v.f->etiqueta + " (" +
                 base::cita(v.f->nom) +
                 "); s'esperava un fitxer de sortida diferent de cada "
                 "entrada i de cada altra sortida";
    // Added after its own check, so each output is compared with the inputs and the earlier
    // outputs, never with itself. Inputs may repeat among themselves.
    vistos.push_back({&s, id});
  }
  return std::nullopt;
}

int protegeix(const std::string& programa, std::ostream& errors,
              const std::function<int()>& cos) {
  std::string linia;
  try {
    return cos();
  } catch (const base::error_programa& e) {
    linia = e.what();
  } catch (const std::bad_alloc&) {
    linia = "no hi ha prou memoria per continuar";
  } catch (const std::system_error& e) {
    linia = "el sistema no ha deixat continuar (un fil o un proces que no "
            "s'ha pogut crear?): " +
            e.code().message();
  } catch (const std::exception& e) {
    linia = std::string("error inesperat: ") + e.what();
  }
  errors << programa << ": " << base::visible(linia) << '\n';
  errors.flush();
  return 1;
}

}  // namespace comu
