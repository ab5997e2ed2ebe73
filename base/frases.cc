/*
 * Composes the wording of each error as a string and returns it, without throwing or printing
 * anything itself. Phrases of the form expected/found mostly go through esperava(), outside names
 * and text through cita(), and numbers through num(). Some phrases extend another, so that a
 * shared beginning is written once. The system's reasons and the descriptions passed by callers
 * are inserted unchanged.
 */
#include "base/frases.h"

#include <string>

#include "base/error.h"

namespace base::frases {
namespace {

// Starts with its own colon and blank, so it is appended directly to a finished phrase; the three
// refusals of a file name end with it.
constexpr char kEsperavaXarxa[] = ": s'esperava la ruta d'un fitxer de xarxa";

std::string num(std::int64_t v) { return std::to_string(v); }

}  // namespace

// Both parts are copied unescaped, so a caller that quotes outside text passes it through cita()
// first, as no_cap_en_32_bits() does for its own phrase.
std::string esperava(std::string_view que, std::string_view trobat) {
  std::string s = "s'esperava ";
  s += que;
  s += ", s'ha trobat ";
  s += trobat;
  return s;
}

std::string no_cap_en_32_bits(std::string_view vist) {
  return cita(vist) + ", que no cap en un enter de 32 bits";
}

std::string nom_amb_nul(std::string_view nom) {
  return "el nom de fitxer " + cita(nom) + " conte un caracter nul" +
         kEsperavaXarxa;
}

// The parentheses around the conditional are needed: + binds tighter than ?:, so without them the
// whole sum before it would become the condition. When `tallada` is false the empty literal adds
// nothing.
std::string no_existeix(std::string_view nom, bool tallada) {
  return "no existeix cap fitxer anomenat " + cita(nom) +
         (tallada ? " (la ruta escrita passava de 30 caracters i s'ha tallat)"
                  : "") +
         kEsperavaXarxa;
}

// `que` must bring its own article, since the phrase puts only "es " before it: "una carpeta"
// gives "es una carpeta, no un fitxer regular".
std::string no_regular(std::string_view nom, std::string_view que) {
  return cita(nom) + " es " + std::string(que) + ", no un fitxer regular" +
         kEsperavaXarxa;
}

std::string sense_permis(std::string_view nom, std::string_view motiu) {
  return "no hi ha permis per llegir el fitxer " + cita(nom) + ": " +
         std::string(motiu);
}

std::string no_es_pot_obrir(std::string_view nom, std::string_view motiu) {
  return "no es pot obrir el fitxer " + cita(nom) + " per llegir-lo: " +
         std::string(motiu);
}

std::string no_es_pot_llegir(std::string_view nom, std::string_view motiu) {
  return "no s'ha pogut llegir el fitxer " + cita(nom) + ": " +
         std::string(motiu);
}

std::string fitxer_canviat(std::string_view nom) {
  return "el fitxer " + cita(nom) + " ha canviat entre les dues lectures";
}

// Calls the overload with the name alone for the beginning, so a change to that wording reaches
// this phrase and fitxer_canviat_linies() too. With 5 nodes before and 7 now it ends "s'esperaven
// 5 nodes, s'ha trobat 7".
std::string fitxer_canviat(std::string_view nom, std::int64_t nodes_abans,
                           std::int64_t nodes_ara) {
  return fitxer_canviat(nom) + ": s'esperaven " + num(nodes_abans) +
         " nodes, s'ha trobat " + num(nodes_ara);
}

std::string fitxer_canviat_linies(std::string_view nom,
                                  std::int64_t num_nodes) {
  return fitxer_canviat(nom) + ": la primera lectura no hi va trobar les " +
         num(num_nodes) + " linies de nodes i la de titol";
}

std::string capcalera_sense_espai() {
  return esperava("una paraula, un espai i el nombre de nodes",
                  "una capcalera sense cap espai");
}

std::string nombre_de_nodes_petit(std::int64_t trobat) {
  return esperava("un nombre de nodes d'1 o mes", num(trobat));
}

// Written out rather than built with esperava(), whose singular "s'esperava" does not agree with
// the plural lines; the "s'ha trobat" part must be kept in step with it by hand.
std::string falten_linies_de_nodes(std::int64_t num_nodes) {
  return "s'esperaven " + num(num_nodes) +
         " linies de nodes i una linia de titol despres de la capcalera, "
         "s'ha trobat " +
         kFinalDelFitxer;
}

// Both ends of the range are valid nodes: with 5 nodes, a 9 gives "s'esperava un node entre 1 i 5,
// s'ha trobat 9".
std::string node_fora_de_rang(std::int64_t num_nodes, std::int64_t trobat) {
  return esperava("un node entre 1 i " + num(num_nodes), num(trobat));
}

std::string missatges_negatius(std::int64_t trobat) {
  return esperava("un nombre de missatges de 0 o mes", num(trobat));
}

std::string protocol_erroni(std::int64_t trobat, std::string_view protocols) {
  return esperava("el protocol " + std::string(protocols), num(trobat));
}

std::string ruta_sense_final() {
  return esperava("la ruta del fitxer de xarxa, acabada en .net",
                  kFinalDeLEntrada);
}

std::string sense_memoria_matriu(std::int64_t num_nodes) {
  return "no hi ha prou memoria per a la matriu d'adjacencia de " +
         num(num_nodes) + " x " + num(num_nodes) + " nodes";
}

std::string sense_memoria() { return "no hi ha prou memoria"; }

std::string sense_memoria_xarxa() {
  return "no hi ha prou memoria per llegir el fitxer de xarxa";
}

// `k` counts from 1 and is the agent that failed, so k - 1 had started: k = 3 of 10 reads "l'agent
// 3 (s'han iniciat 2 agents de 10)". A count from 0 would print -1 for the first agent.
std::string sense_memoria_agent(std::int64_t k, std::int64_t total) {
  return "no hi ha prou memoria per a l'agent " + num(k) + " (s'han iniciat " +
         num(k - 1) + " agents de " + num(total) + ")";
}

std::string sense_memoria_node(std::int64_t id) {
  return "no hi ha prou memoria per al node " + num(id);
}

std::string sense_memoria_missatges() {
  return "no hi ha prou memoria per als missatges de la simulacio";
}

// Adds the figures to the phrase without arguments; `megabytes` is already in MB when it comes in,
// and "uns" presents it as approximate.
std::string sense_memoria_missatges(std::int64_t num_missatges,
                                    std::int64_t megabytes) {
  return sense_memoria_missatges() + ": " + num(num_missatges) +
         " missatges en necessiten uns " + num(megabytes) + " MB";
}

// Follows the same count from 1 as sense_memoria_agent(): a failure at the first agent reports 0
// started.
std::string fil_agent_no_iniciat(std::int64_t k, std::int64_t total,
                                 std::string_view motiu) {
  return "no s'ha pogut iniciar el fil de l'agent " + num(k) +
         " (s'han iniciat " + num(k - 1) + " agents de " + num(total) +
         "): " + std::string(motiu);
}

std::string fils_piscina_no_iniciats(std::string_view motiu) {
  return "no s'han pogut iniciar els fils de la piscina: " +
         std::string(motiu);
}

std::string no_es_pot_escriure(std::string_view nom, std::string_view motiu) {
  return "no s'ha pogut escriure el fitxer " + std::string(nom) + ": " +
         std::string(motiu);
}

std::string sortida_no_escrita() {
  return "no s'ha pogut escriure la sortida estandard";
}

std::string simulacio_aturada() {
  return "la simulacio s'ha aturat abans d'acabar";
}

std::string error_inesperat(std::string_view que) {
  return "error inesperat: " + std::string(que);
}

// `demanat` is the name of a level and `donat` its number as an int, which widens to num()'s 64
// bits without loss.
std::string mpi_sense_fils(std::string_view demanat, int donat) {
  return "MPI no dona el nivell de fils " + std::string(demanat) +
         " (dona el nivell " + num(donat) + ")";
}

std::string proces_acabat_sense_motiu(int rang) {
  return "el proces " + num(rang) + " ha acabat la seva part sense motiu";
}

std::string sense_memoria_remots(int rang) {
  return "no hi ha prou memoria per als missatges que han arribat al proces " +
         num(rang);
}

std::string treball_mpi_aturat() {
  return "el treball MPI s'ha aturat abans d'acabar (un altre proces ha "
         "fallat o s'ha aturat el treball): no s'ha escrit cap resultat";
}

}  // namespace base::frases
