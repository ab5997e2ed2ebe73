// The results of a run: the console report (a summary page, then after a key
// press the per-node table ranked by degree) and the results file written
// after a second key press, both from the run's outcome (simula.h).
//
// Thread safety: the functions hold no state; each writes only what it is
// given.
#ifndef TRAMELIQUORVAND_INFORME_H_
#define TRAMELIQUORVAND_INFORME_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "llegir_fitxer/fitxers.h"
#include "trameliquorvand/estat.h"
#include "trameliquorvand/resultat.h"
#include "trameliquorvand/simula.h"

namespace trameliquorvand {

inline constexpr char kFitxerResultats[] = "resultats.txt";
// The first line of the results file; visualitza_xarxa reads files by it.
inline constexpr char kCapcaleraFitxer[] =
    "         RANG       IDENT     MIS ORIGEN    MIS INTERMEDIARI    MIS DESTI";

// The average as the report writes it: at least two characters before the
// point and two decimals, from the whole part of (value * 100 + 0.5).
std::string format_mitjana(float valor);

// The selection sort of rows 1..num_nodes by rank, largest first. Only a
// strictly larger rank moves the pick, and every position swaps, so rows of
// equal rank can change their relative order.
void ordena_per_rang(taula_resultats& taula, std::int32_t num_nodes);

// The results file's text: its header and one row per node, in order.
std::string text_resultats(std::span<const resultat> files);

// Writes the results file; returns the error line when it cannot.
std::optional<std::string> crear_fitxer(std::span<const resultat> files,
                                        llegir_fitxer::sistema_fitxers& fitxers);

// One figure of the summary page as the report names it: its label without
// the blanks around it and its colon ("DISTANCIA MAXIMA"), and its value as
// written there without the blanks before it ("1.50").
struct xifra_resum {
  std::string etiqueta;
  std::string valor;
};

// The summary page's five figures in its order.
// REQUIRES: protocol_de(protocol) has a value.
std::vector<xifra_resum> xifres_resum(const resum_execucio& r,
                                      std::int32_t protocol);

// The console report of a run that ended with a delivery: the summary page,
// a key wait, the table of `r.nodes` in their order, a second key wait.
// At each wait what comes before it is written and `sortida` flushed, then
// `tecla` is called (the console program reads a character there).
// REQUIRES: protocol_de(protocol) has a value; r.node_darrer is not 0.
void escriu_informe(const resum_execucio& r, std::int32_t protocol,
                    std::ostream& sortida, const std::function<void()>& tecla);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_INFORME_H_
