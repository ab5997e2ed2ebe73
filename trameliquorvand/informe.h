// The results of a run: the console report (a summary page, then after a key
// press the per-node table ranked by degree) and the results file written
// after a second key press.
//
// Thread safety: run by the driver alone, after the last delivery and once
// every agent has ended; no other thread writes the console or the table
// meanwhile.
#ifndef TRAMELIQUORVAND_INFORME_H_
#define TRAMELIQUORVAND_INFORME_H_

#include <cstdint>
#include <optional>
#include <string>

#include "llegir_fitxer/fitxers.h"
#include "trameliquorvand/comptabilitat.h"
#include "trameliquorvand/estat.h"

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

// The results file's text: its header and one row per node in table order.
std::string text_resultats(const taula_resultats& taula,
                           std::int32_t num_nodes);

// Writes the results file; returns the error line when it cannot.
std::optional<std::string> crear_fitxer(const taula_resultats& taula,
                                        std::int32_t num_nodes,
                                        llegir_fitxer::sistema_fitxers& fitxers);

// The whole report, with the circulating and received counts the run's last
// delivery recorded in `sim`. Waits for every agent's start-up before the sort.
// A key wait at the end of the input counts as a key press. Returns the error
// line when the results file could not be written.
// REQUIRES: protocol_de(protocol) has a value; sim.darrer() is not 0.
std::optional<std::string> fes_informe(estat_simulacio& sim,
                                       std::int32_t protocol);

}  // namespace trameliquorvand

#endif  // TRAMELIQUORVAND_INFORME_H_
