// experimenta's CSV files (RFC 4180: fields quoted only where they must be,
// records ended by CRLF): one row per run, one row per node and run.
//
// Thread safety: pure functions.
#ifndef TOOLS_EXPERIMENTA_CSV_H_
#define TOOLS_EXPERIMENTA_CSV_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/experimenta/execucio.h"
#include "tools/experimenta/xarxes.h"

namespace experimenta {

// One field: as it is, or between double quotes with its quotes doubled when
// it holds a comma, a double quote, a CR or an LF. A field that begins with
// '=', '+', '-', '@', a tab or a CR (which a spreadsheet would run as a
// formula) gets a single quote in front first, as spreadsheet-safe CSV
// writers do; no numeric column ever begins with one of these.
std::string camp_csv(std::string_view camp);

// The fields joined by commas, ended by CRLF.
std::string fila_csv(const std::vector<std::string>& camps);

inline constexpr char kCapcaleraCsv[] =
    "xarxa,nodes,arestes,protocol,missatges,llavor,fils,estat,lliurats,salts,"
    "distancia_maxima,distancia_mitjana,segons,salts_per_segon,motiu,"
    "perduts,taxa_lliurament,fitxer,limit_salts";
inline constexpr char kCapcaleraCsvNodes[] =
    "xarxa,protocol,missatges,llavor,node,rang,mis_origen,mis_intermediari,"
    "mis_desti";
inline constexpr char kCapcaleraCsvMissatges[] =
    "xarxa,protocol,missatges,llavor,missatge,origen,desti,estat,salts,"
    "cami_minim";

// The columns of time in kCapcaleraCsv, the only ones that differ between
// two runs of the same sweep.
inline constexpr const char* kColumnesTemps[] = {"segons", "salts_per_segon"};

// The run's row of --csv, in the columns of kCapcaleraCsv. The mean distance
// and the hops per second are empty for a refused run (and for no delivery,
// or no measurable time), the delivery ratio for a refused run or one of no
// message; `motiu` is the refusal with the user's path; `fitxer` the
// network's file (empty for a generated one); `limit_salts` 0 for none.
// REQUIRES: e.resum.resultat is ok or refusat.
std::string fila_execucio(const xarxa_carregada& x, std::int32_t protocol,
                          std::int32_t missatges, std::uint64_t llavor,
                          unsigned fils, std::int64_t limit_salts,
                          const execucio& e);

// The run's rows of --csv-missatges, one per message in the order generated,
// in the columns of kCapcaleraCsvMissatges: `estat` lliurat or perdut,
// `salts` its hand-offs, `cami_minim` its shortest path in hops from
// `camins` (empty when there is none).
std::string files_missatges(const xarxa_carregada& x, std::int32_t protocol,
                            std::int32_t missatges, std::uint64_t llavor,
                            const std::vector<desti_missatge>& m,
                            camins_minims& camins);

// The run's rows of --csv-nodes, one per node by its number, in the columns
// of kCapcaleraCsvNodes.
std::string files_nodes(const xarxa_carregada& x, std::int32_t protocol,
                        std::int32_t missatges, std::uint64_t llavor,
                        const trameliquorvand::resum_execucio& r);

}  // namespace experimenta

#endif  // TOOLS_EXPERIMENTA_CSV_H_
