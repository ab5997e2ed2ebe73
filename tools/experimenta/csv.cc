/*
 * Turns runs, their messages and their nodes into CSV text, without touching any file. Rows are
 * built from fields already in text form, and camp_csv decides for each field it is given whether
 * it needs a guard or quotes. A value that cannot be worked out, such as a mean over no
 * deliveries, becomes an empty field instead of a zero. The order of the fields in each row must
 * stay that of the matching header constant.
 */
#include "tools/experimenta/csv.h"


#include "tools/comu/nombres.h"

namespace experimenta {

using comu::decimal;
using comu::exacte;
using trameliquorvand::resum_execucio;

std::string camp_csv(std::string_view camp) {
  // A spreadsheet takes a cell that begins with one of these for a formula
  // (=1+2.net); a quote in front keeps it text. No number experimenta
  // writes begins with one (none is negative), so numbers stay numbers.
  const bool formula =
      !camp.empty() &&
      std::string_view("=+-@\t\r").find(camp[0]) != std::string_view::npos;
  const std::string text = formula ? "'" + std::string(camp)
                                   : std::string(camp);
  // The test looks at the guarded text, so a field =1,2 first becomes '=1,2 and then, for its
  // comma, goes between double quotes.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return text;
  std::string r = "\"";
  for (char c : text) {
    // A quote inside the field is written twice: a"b comes out as "a""b".
    if (c == '"') r += '"';
    r += c;
  }
  return r + '"';
}

std::string fila_csv(const std::vector<std::string>& camps) {
  std::string r;
  for (std::size_t i = 0; i < camps.size(); ++i) {
    if (i > 0) r += ',';
    r += camp_csv(camps[i]);
  }
  return r + "\r\n";
}

std::string fila_execucio(const xarxa_carregada& x, std::int32_t protocol,
                          std::int32_t missatges, std::uint64_t llavor,
                          unsigned fils, std::int64_t limit_salts,
                          const execucio& e) {
  const resum_execucio& r = e.resum;
  const bool ok = r.resultat == resum_execucio::estat::ok;
  // A run with no measured time has no speed, which also avoids dividing by zero. With 10 hops in
  // 0.5 seconds the field is 20.
  const std::string salts_per_segon =
      ok && e.segons > 0 ? decimal(static_cast<double>(r.salts) / e.segons, 0)
                         : "";
  return fila_csv(
      {x.ruta, std::to_string(x.nodes), std::to_string(x.arestes),
       std::to_string(protocol), std::to_string(missatges),
       std::to_string(llavor), std::to_string(fils), ok ? "ok" : "refusat",
       std::to_string(r.lliurats), std::to_string(r.salts),
       std::to_string(r.distancia_maxima),
       ok && r.lliurats > 0 ? exacte(static_cast<double>(r.salts) /
                                     static_cast<double>(r.lliurats))
                            : "",
       decimal(e.segons, 6), salts_per_segon,
       ok ? "" : amb_ruta(r.motiu, x.ruta), std::to_string(r.perduts),
       ok && r.generats > 0 ? exacte(static_cast<double>(r.lliurats) /
                                     static_cast<double>(r.generats))
                            : "",
       x.fitxer, std::to_string(limit_salts)});
}

std::string files_missatges(const xarxa_carregada& x, std::int32_t protocol,
                            std::int32_t missatges, std::uint64_t llavor,
                            const std::vector<desti_missatge>& m,
                            camins_minims& camins) {
  std::string text;
  // These four fields are the same in all the run's rows, so they are joined once. The network's
  // path is the one field here that may need quoting; the rest are numbers and fixed words, which
  // is why the rows skip fila_csv.
  const std::string prefix = camp_csv(x.ruta) + "," + std::to_string(protocol) +
                             "," + std::to_string(missatges) + "," +
                             std::to_string(llavor) + ",";
  for (std::size_t i = 0; i < m.size(); ++i) {
    // A negative distance stands for no path and leaves the last field empty.
    const std::int32_t d = camins.distancia(m[i].origen, m[i].desti);
    text += prefix + std::to_string(i + 1) + "," +
            std::to_string(m[i].origen) + "," + std::to_string(m[i].desti) +
            "," + (m[i].lliurat ? "lliurat" : "perdut") + "," +
            std::to_string(m[i].salts) + "," +
            (d < 0 ? std::string() : std::to_string(d)) + "\r\n";
  }
  return text;
}

std::string files_nodes(const xarxa_carregada& x, std::int32_t protocol,
                        std::int32_t missatges, std::uint64_t llavor,
                        const resum_execucio& r) {
  std::string text;
  for (const auto& f : r.nodes_per_numero())
    text += fila_csv({x.ruta, std::to_string(protocol),
                      std::to_string(missatges), std::to_string(llavor),
                      std::to_string(f.id), std::to_string(f.rang),
                      std::to_string(f.mis_origen),
                      std::to_string(f.mis_intermediari),
                      std::to_string(f.mis_desti)});
  return text;
}

}  // namespace experimenta
