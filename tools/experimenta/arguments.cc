#include "tools/experimenta/arguments.h"

#include <limits>
#include <optional>
#include <set>
#include <string_view>

#include "base/error.h"
#include "tools/comu/nombres.h"

namespace experimenta {
namespace {

constexpr char kUs[] =
    "experimenta [--protocol 1,2] [--missatges 100,1000] [--repeticions R] "
    "[--llavor S]\n"
    "            [--fils W] [--csv FITXER] [--csv-nodes FITXER] "
    "[--grafics CARPETA]\n"
    "            [--sortida CARPETA] XARXA.net [XARXA.net ...]";

constexpr std::int64_t kMaxRepeticions = 1'000'000;
constexpr unsigned kMaxFils = 4096;

using comu::enter;

std::string cometes(std::string_view s) { return "'" + base::visible(s) + "'"; }

// "1,2" into its values, each checked by `valida` (which throws).
template <typename F>
std::vector<std::int32_t> llista_de(const std::string& opcio,
                                    std::string_view text, F valida) {
  std::vector<std::int32_t> r;
  std::set<std::int32_t> vistos;
  while (true) {
    const std::size_t coma = text.find(',');
    const std::string_view element = text.substr(0, coma);
    if (element.empty())
      throw error_arguments(opcio,
                            "hi ha un element buit a la llista; "
                            "s'esperaven valors separats per comes, "
                            "sense espais");
    const std::int32_t v = valida(element);
    if (!vistos.insert(v).second)
      throw error_arguments(
          opcio, "el valor " + std::to_string(v) + " hi surt dues vegades");
    r.push_back(v);
    if (coma == std::string_view::npos) return r;
    text.remove_prefix(coma + 1);
  }
}

std::int32_t protocol_de(std::string_view s) {
  const auto v = enter(s);
  if (!v || (*v != 1 && *v != 2))
    throw error_arguments("--protocol", cometes(s) +
                                            " no és vàlid; s'esperava 1 "
                                            "(randomwalk) o 2 (inteligent)");
  return static_cast<std::int32_t>(*v);
}

// The integer from 1 to `maxim` that is the whole of `s`, the value of
// `opcio`; throws error_arguments naming both ends.
std::int64_t enter_fins_a(const std::string& opcio, std::string_view s,
                          std::int64_t maxim) {
  const auto v = enter(s);
  if (!v || *v < 1 || *v > maxim)
    throw error_arguments(opcio, cometes(s) +
                                     " no és vàlid; s'esperava un enter "
                                     "entre 1 i " +
                                     std::to_string(maxim));
  return *v;
}

std::int32_t missatges_de(std::string_view s) {
  return static_cast<std::int32_t>(enter_fins_a(
      "--missatges", s, std::numeric_limits<std::int32_t>::max()));
}

bool es_opcio(std::string_view a) {
  return a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
}

}  // namespace

ordre analitza_arguments(const std::vector<std::string>& arguments) {
  ordre o;
  std::set<std::string> donades;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-h" || a == "--ajuda") {
      o.ajuda = true;
      return o;
    }
    static const std::set<std::string> kAmbValor{
        "--protocol", "--missatges", "--repeticions", "--llavor", "--fils",
        "--csv",      "--csv-nodes", "--grafics",     "--sortida"};
    if (kAmbValor.count(a) != 0) {
      if (!donades.insert(a).second)
        throw error_arguments(a, "repetida; s'accepta una sola vegada");
      if (i + 1 >= arguments.size())
        throw error_arguments(a, "hi falta el valor");
      const std::string& v = arguments[++i];
      if (a == "--protocol") {
        o.protocols = llista_de(a, v, protocol_de);
      } else if (a == "--missatges") {
        o.missatges = llista_de(a, v, missatges_de);
      } else if (a == "--repeticions") {
        o.repeticions = enter_fins_a(a, v, kMaxRepeticions);
      } else if (a == "--llavor") {
        const std::optional<std::uint64_t> s = comu::natural(v);
        if (!s)
          throw error_arguments(a, cometes(v) +
                                       " no és vàlida; s'esperava un enter "
                                       "entre 0 i 18446744073709551615");
        o.llavor = *s;
      } else if (a == "--fils") {
        o.fils = static_cast<unsigned>(enter_fins_a(a, v, kMaxFils));
      } else {
        if (v.empty()) throw error_arguments(a, "el nom és buit");
        (a == "--csv"         ? o.csv
         : a == "--csv-nodes" ? o.csv_nodes
         : a == "--grafics"   ? o.grafics
                              : o.sortida) = v;
      }
      continue;
    }
    if (es_opcio(a))
      throw error_arguments(a, "opció desconeguda; --ajuda les llista totes");
    if (a.empty()) throw error_arguments("XARXA.net", "el nom és buit");
    o.xarxes.push_back(a);
  }
  if (o.xarxes.empty())
    throw error_arguments("XARXA.net",
                          "falta; s'esperava almenys un fitxer de xarxa");
  if (o.llavor > std::numeric_limits<std::uint64_t>::max() -
                     static_cast<std::uint64_t>(o.repeticions - 1))
    throw error_arguments("--llavor",
                          "amb " + std::to_string(o.repeticions) +
                              " repeticions, la llavor de l'última passaria "
                              "de 18446744073709551615");
  // The runs are listed before the first starts: a sweep past this many
  // would take memory and years, not an answer.
  const double execucions = static_cast<double>(o.xarxes.size()) *
                            static_cast<double>(o.protocols.size()) *
                            static_cast<double>(o.missatges.size()) *
                            static_cast<double>(o.repeticions);
  if (execucions > static_cast<double>(kMaxExecucions))
    throw error_arguments(
        "--repeticions",
        "l'escombrat faria " + comu::decimal(execucions, 0) +
            " execucions (xarxes x protocols x missatges x repeticions); "
            "s'esperaven com a molt " +
            std::to_string(kMaxExecucions));
  if (!o.csv.empty() && o.csv == o.csv_nodes)
    throw error_arguments("--csv-nodes",
                          "ha de ser un fitxer diferent del de --csv");
  return o;
}

std::string text_ajuda() {
  return "Ús: " + std::string(kUs) +
         "\n"
         "Executa trameliquorvand moltes vegades, sense diàleg, sobre el "
         "producte de les\n"
         "xarxes, els protocols, els nombres de missatges i les "
         "repeticions, i en resumeix\n"
         "els resultats.\n"
         "\n"
         "Opcions:\n"
         "  --protocol 1,2       protocols, separats per comes (per defecte "
         "1,2)\n"
         "  --missatges 100,1000 nombres de missatges per execució (per "
         "defecte 100)\n"
         "  --repeticions R      execucions de cada configuració (per defecte "
         "10); la\n"
         "                       repetició k (de 0 a R-1) fa servir la llavor "
         "S+k\n"
         "  --llavor S           llavor de la primera repetició (per defecte "
         "1)\n"
         "  --fils W             treballadors de cada execució (per defecte, "
         "tots els\n"
         "                       processadors). Amb --fils 1, cada resultat "
         "depèn només\n"
         "                       de la xarxa, el protocol, els missatges i la "
         "llavor, i la\n"
         "                       mateixa ordre dona les mateixes xifres; les "
         "execucions\n"
         "                       independents es fan alhora. Amb més "
         "treballadors, les\n"
         "                       xifres poden variar d'una vegada a l'altra, "
         "com al\n"
         "                       programa.\n"
         "  --csv FITXER         una fila per execució, amb les columnes "
         "xarxa, nodes,\n"
         "                       arestes, protocol, missatges, llavor, fils "
         "(0: "
         "tots els\n"
         "                       processadors), estat (ok o refusat), "
         "lliurats,\n"
         "                       salts (tots els traspassos),\n"
         "                       distancia_maxima, distancia_mitjana, segons,"
         "\n"
         "                       salts_per_segon i motiu (el text del refús)\n"
         "  --csv-nodes FITXER   una fila per node i execució: xarxa, "
         "protocol,\n"
         "                       missatges, llavor, node, rang, mis_origen,\n"
         "                       mis_intermediari, mis_desti\n"
         "  --sortida CARPETA    per a cada execució, el text de la consola i "
         "el\n"
         "                       resultats.txt que el programa hauria fet amb "
         "aquella llavor\n"
         "  --grafics CARPETA    gràfics SVG fets amb gnuplot (gnuplot-nox): "
         "la càrrega de\n"
         "                       cada node segons el rang, la distància "
         "mitjana segons els\n"
         "                       missatges, la distribució de la càrrega; "
         "sense gnuplot,\n"
         "                       hi deixa les dades i els guions\n"
         "  --ajuda              mostra aquest text\n"
         "\n"
         "Els CSV segueixen l'RFC 4180 (línies acabades en CRLF); un camp que "
         "comença per\n"
         "=, +, -, @, tabulador o CR porta una cometa simple al davant perquè "
         "un full de\n"
         "càlcul no el prengui per una fórmula. Cada fitxer es reemplaça "
         "sencer quan\n"
         "l'escombrat acaba; interromput, deixa l'anterior. Una sortida que "
         "és el mateix\n"
         "fitxer que una entrada o que una altra sortida es refusa abans de "
         "començar. La\n"
         "sortida estàndard\n"
         "mostra un resum per configuració amb intervals de confiança del 95 "
         "% (t de\n"
         "Student). Una execució refusada (un missatge que no pot arribar) es "
         "compta i\n"
         "l'escombrat continua. Una barra de progrés surt a la sortida "
         "d'errors quan és\n"
         "un terminal.\n"
         "\n"
         "Estat de sortida: 0 fet; 1 una xarxa refusada, una execució fallida "
         "o un\n"
         "fitxer no escrit o que no es pot crear (la resta es fa igualment); "
         "2 arguments "
         "incorrectes; 3 sense\n"
         "gnuplot, o gnuplot ha fallat (les dades i els guions hi són).\n";
}

}  // namespace experimenta
