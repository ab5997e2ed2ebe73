#include "llegir_fitxer/llegir_fitxer.h"

namespace llegir_fitxer {

std::string ruta::nom() const {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text.data(), n);
}

std::string obre_xarxa(sistema_fitxers& fitxers, const ruta& r) {
  const std::string nom = r.nom();
  // The system would stop the name at a NUL and open another file.
  if (nom.find('\0') != std::string::npos)
    throw error_programa("el nom de fitxer " + cita(nom) +
                         " conte un caracter nul: s'esperava la ruta d'un "
                         "fitxer de xarxa");
  lectura l = fitxers.llegeix(nom);
  switch (l.resultat) {
    case lectura::estat::llegit:
      return std::move(l.contingut);
    case lectura::estat::no_existeix:
      throw error_programa(
          "no existeix cap fitxer anomenat " + cita(nom) +
          (r.tallada ? " (la ruta escrita passava de 30 caracters i s'ha "
                       "tallat)"
                     : "") +
          ": s'esperava la ruta d'un fitxer de xarxa");
    case lectura::estat::no_es_pot_obrir:
      break;
  }
  throw error_programa("no es pot obrir el fitxer " + cita(nom) +
                       " per llegir-lo: " + l.motiu);
}

std::int32_t llegeix_capcalera(cursor_text& c, const std::string& nom,
                               std::ostream& sortida) {
  bool llegit = false;
  std::int32_t num_nodes = 0;
  while (!c.a_final_de_linia()) {
    const int car = c.peek();
    c.avança();
    if (car != ' ') continue;
    num_nodes = llegeix_enter(c, nom, "el nombre de nodes");
    llegit = true;
    sortida << "NUM NODES ";
    escriu_enter(sortida, num_nodes);
    sortida << '\n';
  }
  if (!llegit)
    throw error_a(nom, 1,
                  "s'esperava una paraula, un espai i el nombre de nodes, "
                  "s'ha trobat una capcalera sense cap espai");
  if (num_nodes < 1)
    throw error_a(nom, c.linia(),
                  "s'esperava un nombre de nodes d'1 o mes, s'ha trobat " +
                      std::to_string(num_nodes));
  return num_nodes;
}

void salta_nodes_i_titol(cursor_text& c, const std::string& nom,
                         std::int32_t num_nodes) {
  // One skip ends the header line, N skip the node lines, one the title.
  const std::int64_t salts = std::int64_t{num_nodes} + 2;
  for (std::int64_t i = 0; i < salts; ++i) {
    if (!c.salta_linia())
      throw error_a(nom, c.linia(),
                    "s'esperaven " + std::to_string(num_nodes) +
                        " linies de nodes i una linia de titol despres de la "
                        "capcalera, s'ha trobat el final del fitxer");
  }
}

}  // namespace llegir_fitxer
