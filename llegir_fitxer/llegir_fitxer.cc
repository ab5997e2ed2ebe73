#include "llegir_fitxer/llegir_fitxer.h"

namespace llegir_fitxer {

namespace frases = base::frases;

std::string ruta::nom() const {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.data(), n);
}

xarxa_oberta obre_xarxa(sistema_fitxers& fitxers, const nom_fitxer& r) {
  const std::string& nom = r.nom;
  // The system would stop the name at a NUL and open another file.
  if (nom.find('\0') != std::string::npos)
    throw error_programa(frases::nom_amb_nul(nom));
  obertura o = fitxers.obre(nom);
  switch (o.resultat) {
    case obertura::estat::oberta:
      return {cursor_text(std::move(o.fitxer)), o.id};
    case obertura::estat::no_existeix:
      throw error_programa(frases::no_existeix(nom, r.tallada));
    case obertura::estat::sense_permis:
      throw error_programa(frases::sense_permis(nom, o.motiu));
    case obertura::estat::no_regular:
      throw error_programa(frases::no_regular(nom, o.motiu));
    case obertura::estat::no_es_pot_obrir:
      break;
  }
  throw error_programa(frases::no_es_pot_obrir(nom, o.motiu));
}

std::int32_t llegeix_capcalera(cursor_text& c, const std::string& nom,
                               std::ostream& sortida) {
  bool llegit = false;
  std::int32_t num_nodes = 0;
  while (!c.a_final_de_linia()) {
    const int car = c.peek();
    c.avança();
    if (car != ' ') {
      c.salta_fins_a_blanc();
      continue;
    }
    // A count missing at the end of the file belongs to the header.
    num_nodes = llegeix_enter(c, nom, "el nombre de nodes", c.linia());
    llegit = true;
    sortida << "NUM NODES ";
    escriu_enter(sortida, num_nodes);
    sortida << '\n';
  }
  if (!llegit) throw error_a(nom, 1, frases::capcalera_sense_espai());
  if (num_nodes < 1)
    throw error_a(nom, c.linia(), frases::nombre_de_nodes_petit(num_nodes));
  return num_nodes;
}

void salta_nodes_i_titol(cursor_text& c, const std::string& nom,
                         std::int32_t num_nodes) {
  // One skip ends the header line, N skip the node lines, one the title.
  const std::int64_t salts = std::int64_t{num_nodes} + 2;
  for (std::int64_t i = 0; i < salts; ++i) {
    if (!c.salta_linia())
      throw error_a(nom, c.linia(), frases::falten_linies_de_nodes(num_nodes));
  }
}

}  // namespace llegir_fitxer
