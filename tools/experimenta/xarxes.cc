#include "tools/experimenta/xarxes.h"

#include <filesystem>
#include <map>

#include "base/error.h"
#include "base/frases.h"
#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/xarxa.h"
#include "tools/visualitza_xarxa_lib.h"

namespace experimenta {
namespace {

// The network file's text, or the program's own error line for a file it
// would not open.
std::string llegeix_xarxa_de_disc(const std::string& ruta) {
  namespace frases = base::frases;
  // The system would stop the name at a NUL and open another file.
  if (ruta.find('\0') != std::string::npos)
    throw base::error_programa(frases::nom_amb_nul(ruta));
  llegir_fitxer::sistema_disc disc(".");
  llegir_fitxer::obertura o = disc.obre(ruta);
  using estat = llegir_fitxer::obertura::estat;
  switch (o.resultat) {
    case estat::oberta: {
      std::string text;
      char bloc[1 << 16];
      while (const std::size_t n = o.fitxer->llegeix(bloc, sizeof bloc))
        text.append(bloc, n);
      return text;
    }
    case estat::no_existeix:
      throw base::error_programa(frases::no_existeix(ruta, false));
    case estat::sense_permis:
      throw base::error_programa(frases::sense_permis(ruta, o.motiu));
    case estat::no_regular:
      throw base::error_programa(frases::no_regular(ruta, o.motiu));
    case estat::no_es_pot_obrir:
      break;
  }
  throw base::error_programa(frases::no_es_pot_obrir(ruta, o.motiu));
}

}  // namespace

xarxa_carregada carrega_xarxa(const std::string& ruta) {
  xarxa_carregada x;
  x.ruta = ruta;
  // The program's own reader checks the file a block at a time first, so
  // a file of gigabytes of junk fails at its first wrong line; only a
  // network the program would run is then held whole, as every run needs.
  if (ruta.find('\0') != std::string::npos)
    throw base::error_programa(base::frases::nom_amb_nul(ruta));
  llegir_fitxer::sistema_disc disc(".");
  const llegir_fitxer::xarxa v = llegir_fitxer::llegeix_xarxa(disc, ruta);
  x.contingut = llegeix_xarxa_de_disc(ruta);
  x.nodes = v.nodes;
  x.arestes = v.arestes.size();
  return x;
}

// Per-run file stems: the network's file name without its extension, with
// "_2", "_3"... after it when two networks of the sweep share it.
void posa_noms(std::vector<xarxa_carregada>& xarxes) {
  std::map<std::string, int> vistos;
  for (xarxa_carregada& x : xarxes) {
    std::string nom = std::filesystem::path(x.ruta).stem().string();
    if (nom.empty()) nom = "xarxa";
    for (char& c : nom)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    const int n = ++vistos[nom];
    x.nom = n == 1 ? nom : nom + "_" + std::to_string(n);
  }
}

std::string amb_ruta(const std::string& motiu, const std::string& ruta) {
  const std::string interna = kNomXarxaInterna;
  std::string r = motiu;
  const std::string citada = base::cita(interna);
  for (std::size_t p = r.find(citada); p != std::string::npos;
       p = r.find(citada, p)) {
    const std::string nova = base::cita(ruta);
    r.replace(p, citada.size(), nova);
    p += nova.size();
  }
  if (r.compare(0, interna.size() + 1, interna + ",") == 0)
    r.replace(0, interna.size(), base::visible(ruta));
  return r;
}

}  // namespace experimenta
