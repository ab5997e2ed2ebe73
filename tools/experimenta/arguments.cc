/*
 * Turns the argument list into an `ordre` in one left-to-right pass, then applies the rules that
 * tie several options together, which can only be judged once everything is read. Each numeric
 * value goes through a small parser that returns a value in range or throws error_arguments, so a
 * caller gets a fully checked `ordre` or none. Sweeping and joining shards (--uneix) share the
 * pass but have separate final checks. A new option has to be added to the recognised names, to a
 * branch that stores it, to the checks it affects and to the hand-written help.
 */
#include "tools/experimenta/arguments.h"

#include <limits>
#include <optional>
#include <set>
#include <string_view>

#include "base/error.h"
#include "tools/comu/nombres.h"
#include "tools/genera_xarxa_lib.h"

namespace experimenta {
namespace {

// Synopsis only: text_ajuda puts "Ús: " in front and adds the newline that is absent at the end.
constexpr char kUs[] =
    "experimenta [--protocol 1,2] [--missatges 100,1000] [--repeticions R] "
    "[--llavor S]\n"
    "            [--fils W] [--limit-salts H] [--csv FITXER] "
    "[--csv-nodes FITXER]\n"
    "            [--csv-missatges FITXER] [--grafics CARPETA] "
    "[--sortida CARPETA]\n"
    "            [--genera FAMILIA:NODES[,NODES...][:PARAMETRE]] "
    "[--llavor-xarxa S]\n"
    "            [--continua] [--tros K/N] [XARXA.net ...]\n"
    "       experimenta --uneix A.csv B.csv ... --csv TOT.csv "
    "[--grafics CARPETA]";

// Bounds --repeticions alone. The whole product is checked later against kMaxExecucions: at this
// maximum, one network with 2 protocols and 5 message counts gives exactly 10,000,000 runs and
// still passes.
constexpr std::int64_t kMaxRepeticions = 1'000'000;
// Small enough that the cast to unsigned in the --fils branch loses nothing.
constexpr unsigned kMaxFils = 4096;

using comu::enter;

// For option values quoted in errors; file names are quoted with base::cita instead.
std::string cometes(std::string_view s) { return "'" + base::visible(s) + "'"; }

// "1,2" into its values, each checked by `valida` (which throws).
template <typename F>
std::vector<std::int32_t> llista_de(const std::string& opcio,
                                    std::string_view text, F valida) {
  // The vector keeps the order typed, which the caller relies on, while the set serves only to
  // find repeats. Repeats are compared after parsing, as numbers and not as text.
  std::vector<std::int32_t> r;
  std::set<std::int32_t> vistos;
  while (true) {
    // Without a comma `coma` is npos, and substr(0, npos) takes the rest of the text, so the last
    // element needs no case of its own.
    const std::size_t coma = text.find(',');
    const std::string_view element = text.substr(0, coma);
    // Catches an empty list, a doubled comma and a trailing one. With "1,2," the third turn of the
    // loop starts on empty text and throws here.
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
    // The end is decided by the absence of a comma, not by the text running out; otherwise a
    // trailing comma would be accepted. It must also come before the next line, where npos + 1
    // would wrap to 0, remove nothing and loop on the same element.
    if (coma == std::string_view::npos) return r;
    text.remove_prefix(coma + 1);
  }
}

std::int32_t protocol_de(std::string_view s) {
  // An empty result means the text was not a number, so it is tested before being dereferenced.
  // The value is known to be 1 or 2 by the time it is narrowed.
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
  // Both ends are inclusive and the lower one is fixed at 1, so an option read through here cannot
  // be given as 0. Callers that narrow the result pick a `maxim` that fits their type.
  const auto v = enter(s);
  if (!v || *v < 1 || *v > maxim)
    throw error_arguments(opcio, cometes(s) +
                                     " no és vàlid; s'esperava un enter "
                                     "entre 1 i " +
                                     std::to_string(maxim));
  return *v;
}

// The maximum is the target type's own, so the cast is exact: 2147483647 is accepted and
// 2147483648 refused.
std::int32_t missatges_de(std::string_view s) {
  return static_cast<std::int32_t>(enter_fins_a(
      "--missatges", s, std::numeric_limits<std::int32_t>::max()));
}

// --genera FAMILIA:NODES[,NODES...][:PARAMETRE]; the family and its
// parameter are checked by the generator when the networks are made.
familia_generada generada_de(std::string_view text) {
  const std::string opcio = "--genera";
  familia_generada g;
  // Splits at the first colon, then at the next one. For "barabasi:100,1000:3", p1 is 8 and
  // `resta` is "100,1000:3"; p2 is then 8 within `resta`, which leaves "3" as the parameter and
  // "100,1000" as the sizes.
  const std::size_t p1 = text.find(':');
  // Refuses "anell", which has no colon, and ":10", which has no family. "anell:" gets past this
  // test and fails in llista_de as an empty element.
  if (p1 == std::string_view::npos || p1 == 0)
    throw error_arguments(opcio, cometes(text) +
                                     " no és vàlid; s'esperava "
                                     "FAMILIA:NODES[,NODES...][:PARAMETRE]");
  g.familia = std::string(text.substr(0, p1));
  std::string_view resta = text.substr(p1 + 1);
  const std::size_t p2 = resta.find(':');
  if (p2 != std::string_view::npos) {
    const std::string_view parametre = resta.substr(p2 + 1);
    // A final colon with nothing after it, as in "regular:10:", is an error and not a way to say
    // "no parameter"; a further colon, as in "regular:10:3:4", is refused too. When there is no
    // second colon `parametre` stays nullopt.
    if (parametre.empty() || parametre.find(':') != std::string_view::npos)
      throw error_arguments(opcio, cometes(text) +
                                       " no és vàlid; s'esperava un sol "
                                       "PARAMETRE després dels nodes");
    g.parametre = std::string(parametre);
    resta = resta.substr(0, p2);
  }
  // Only the general range of a size is checked here. A size too small for its family, such as
  // "anell:2", passes and is refused when the network is made.
  g.nodes = llista_de(opcio, resta, [&](std::string_view n) {
    return static_cast<std::int32_t>(
        enter_fins_a(opcio, n, generador_xarxes::max_nodes));
  });
  return g;
}

// --tros K/N, 1 <= K <= N.
tros tros_de(std::string_view text) {
  const std::size_t barra = text.find('/');
  const auto k = enter(text.substr(0, barra));
  // The test for a missing slash is needed because npos + 1 wraps to 0: without it "2" would be
  // read as both K and N and accepted as 2/2.
  const auto n = barra == std::string_view::npos
                     ? std::nullopt
                     : enter(text.substr(barra + 1));
  constexpr std::int64_t kMaxTrossos = 1'000'000;
  // The empty results are ruled out before anything is dereferenced. K may equal N, so 1/1, the
  // whole sweep, is valid, while 0/3 and 4/3 are refused.
  if (!k || !n || *n < 1 || *n > kMaxTrossos || *k < 1 || *k > *n)
    throw error_arguments("--tros", cometes(text) +
                                        " no és vàlid; s'esperava K/N, amb "
                                        "1 <= K <= N <= " +
                                        std::to_string(kMaxTrossos));
  return {*k, *n};
}

// A lone "-" and anything starting with a minus and a digit, such as "-3", do not count as options
// and are taken as file names. The length test comes first so that a[1] exists.
bool es_opcio(std::string_view a) {
  return a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9');
}

}  // namespace

// Stops at the first argument it cannot accept, so with several mistakes the leftmost is reported;
// the rules between options are looked at only when every argument has been read by itself.
ordre analitza_arguments(const std::vector<std::string>& arguments) {
  ordre o;
  // Options seen so far, used to refuse repeats and, with --uneix, to find options that do not
  // belong there. --genera is not recorded because it may be repeated, so its presence has to be
  // read from `o.generades`.
  std::set<std::string> donades;
  // Switches where later plain names are stored. It is not returned: the caller recognises a join
  // by a non-empty `o.uneix`, which the checks below guarantee.
  bool uneix = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Help wins over whatever follows it and skips the final checks, so it works without a
    // network. A bad argument placed before it is still reported first.
    if (a == "-h" || a == "--ajuda") {
      o.ajuda = true;
      return o;
    }
    if (a == "--continua" || a == "--uneix") {
      if (!donades.insert(a).second)
        throw error_arguments(a, "repetida; s'accepta una sola vegada");
      (a == "--continua" ? o.continua : uneix) = true;
      continue;
    }
    // Every name here needs its own branch below. One without a branch would fall into the last
    // `else`, be treated as a path and end up in `o.sortida`.
    static const std::set<std::string> kAmbValor{
        "--protocol",      "--missatges", "--repeticions", "--llavor",
        "--fils",          "--csv",       "--csv-nodes",   "--grafics",
        "--sortida",       "--limit-salts", "--csv-missatges", "--genera",
        "--llavor-xarxa",  "--tros"};
    if (kAmbValor.count(a) != 0) {
      // The --genera test comes first so that the insertion is skipped for it and several families
      // can be given.
      if (a != "--genera" && !donades.insert(a).second)
        throw error_arguments(a, "repetida; s'accepta una sola vegada");
      if (i + 1 >= arguments.size())
        throw error_arguments(a, "hi falta el valor");
      // Takes the next argument whatever it looks like and moves `i` past it. "--fils x.net"
      // therefore complains about 'x.net' as a number, and "--csv --ajuda" names a file instead of
      // asking for help.
      const std::string& v = arguments[++i];
      if (a == "--protocol") {
        o.protocols = llista_de(a, v, protocol_de);
      } else if (a == "--missatges") {
        o.missatges = llista_de(a, v, missatges_de);
      } else if (a == "--repeticions") {
        o.repeticions = enter_fins_a(a, v, kMaxRepeticions);
      } else if (a == "--llavor" || a == "--llavor-xarxa") {
        // Seeds cover the full unsigned 64-bit range including 0, which enter_fins_a, signed and
        // starting at 1, cannot express.
        const std::optional<std::uint64_t> s = comu::natural(v);
        if (!s)
          throw error_arguments(a, cometes(v) +
                                       " no és vàlida; s'esperava un enter "
                                       "entre 0 i 18446744073709551615");
        (a == "--llavor" ? o.llavor : o.llavor_xarxa) = *s;
      } else if (a == "--limit-salts") {
        // An explicit 0 is refused: in `ordre` 0 stands for no limit, and that is asked for by
        // leaving the option out.
        o.limit_salts =
            enter_fins_a(a, v, std::numeric_limits<std::int64_t>::max());
      } else if (a == "--genera") {
        o.generades.push_back(generada_de(v));
      } else if (a == "--tros") {
        o.part = tros_de(v);
      } else if (a == "--fils") {
        o.fils = static_cast<unsigned>(enter_fins_a(a, v, kMaxFils));
      } else {
        // An empty string in these fields means "not written", so accepting one would silently
        // drop an output that was asked for. The chain below picks the field to assign; its last
        // arm is --sortida.
        if (v.empty()) throw error_arguments(a, "el nom és buit");
        (a == "--csv"             ? o.csv
         : a == "--csv-nodes"     ? o.csv_nodes
         : a == "--csv-missatges" ? o.csv_missatges
         : a == "--grafics"       ? o.grafics
                                  : o.sortida) = v;
      }
      continue;
    }
    // The known options have all been handled above, so whatever still looks like an option is
    // unknown.
    if (es_opcio(a))
      throw error_arguments(a, "opció desconeguda; --ajuda les llista totes");
    // Plain names may be mixed with options, and each goes to the list in force when it is read.
    // Names before --uneix count as networks, which the join then refuses; names after it are
    // shards.
    if (a.empty())
      throw error_arguments(uneix ? "--uneix" : "XARXA.net",
                            "el nom és buit");
    (uneix ? o.uneix : o.xarxes).push_back(a);
  }
  // A join makes no runs, so it returns before the sweep's checks on networks, seeds and run
  // count.
  if (uneix) {
    if (o.uneix.empty())
      throw error_arguments("--uneix",
                            "falten els fitxers; s'esperaven els CSV dels "
                            "trossos, en ordre");
    if (o.csv.empty())
      throw error_arguments("--uneix",
                            "falta --csv, el fitxer on s'uneixen les files");
    if (!o.xarxes.empty())
      throw error_arguments("XARXA.net",
                            base::cita(o.xarxes[0]) +
                                " no s'accepta amb --uneix; els trossos van "
                                "després de --uneix");
    // Reports the first match in this list's order, not in the order typed. --genera needs the
    // second test because it is never put in `donades`.
    for (const char* opcio :
         {"--genera", "--continua", "--tros", "--csv-nodes",
          "--csv-missatges", "--sortida", "--limit-salts"})
      if (donades.count(opcio) != 0 ||
          (std::string_view(opcio) == "--genera" && !o.generades.empty()))
        throw error_arguments(opcio, "no s'accepta amb --uneix");
    // The joined file must not be one of its own inputs. This compares the names as spelt.
    for (const std::string& f : o.uneix)
      if (f == o.csv)
        throw error_arguments("--csv", base::cita(f) +
                                           " és també un dels trossos; "
                                           "s'esperava un altre fitxer");
    return o;
  }
  if (o.xarxes.empty() && o.generades.empty())
    throw error_arguments("XARXA.net",
                          "falta; s'esperava almenys un fitxer de xarxa o "
                          "un --genera");
  if (o.continua && o.csv.empty())
    throw error_arguments("--continua",
                          "falta --csv, el fitxer de les execucions fetes");
  if (o.continua && !o.grafics.empty() && o.csv_nodes.empty())
    throw error_arguments("--continua",
                          "amb --grafics cal --csv-nodes, d'on es llegeix la "
                          "carrega de les execucions fetes");
  // Asks whether llavor + repeticions - 1 passes the 64-bit maximum, rearranged because the sum
  // itself would wrap round. With 2 repetitions the highest seed accepted is 18446744073709551614.
  // `repeticions` is at least 1, so the subtraction cannot go negative.
  if (o.llavor > std::numeric_limits<std::uint64_t>::max() -
                     static_cast<std::uint64_t>(o.repeticions - 1))
    throw error_arguments("--llavor",
                          "amb " + std::to_string(o.repeticions) +
                              " repeticions, la llavor de l'última passaria "
                              "de 18446744073709551615");
  // The runs are listed before the first starts: a sweep past this many
  // would take memory and years, not an answer.
  // The networks: the files, then each generated family's sizes.
  double xarxes = static_cast<double>(o.xarxes.size());
  for (const familia_generada& g : o.generades)
    xarxes += static_cast<double>(g.nodes.size());
  // Multiplied as doubles so that huge lists cannot overflow an integer; near the limit the
  // product is still exact. Six sizes x 2 protocols x 1 message count x 1,000,000 repetitions
  // gives 12,000,000 and is refused. --tros does not lower the count, which is for the whole
  // sweep.
  const double execucions = xarxes *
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
  // Two empty names are equal too, but mean that neither file is written, hence the test for empty
  // here and in the next check.
  if (!o.csv.empty() && o.csv == o.csv_nodes)
    throw error_arguments("--csv-nodes",
                          "ha de ser un fitxer diferent del de --csv");
  if (!o.csv_missatges.empty() &&
      (o.csv_missatges == o.csv || o.csv_missatges == o.csv_nodes))
    throw error_arguments("--csv-missatges",
                          "ha de ser un fitxer diferent dels de --csv i "
                          "--csv-nodes");
  return o;
}

// Defaults, column names and exit codes are typed out here and not taken from the code, so a
// change to a default in `ordre` has to be repeated by hand. The tests search this text for some
// exact phrases.
std::string text_ajuda() {
  return "Ús: " + std::string(kUs) +
         "\n"
         "Executa trameliquorvand moltes vegades, sense diàleg, sobre el "
         "producte de les\n"
         "xarxes, els protocols, els nombres de missatges i les repeticions, "
         "i en resumeix\n"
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
         "  --fils W             treballadors de cada execució (per defecte 1: "
         "cada\n"
         "                       resultat depèn només de la xarxa, el "
         "protocol, els\n"
         "                       missatges, la llavor i el límit, i les "
         "execucions es fan\n"
         "                       alhora, una per processador). Amb més "
         "treballadors, les\n"
         "                       xifres poden variar d'una vegada a l'altra, "
         "com al\n"
         "                       programa.\n"
         "  --limit-salts H      un missatge que encara viatja després de H "
         "traspassos es\n"
         "                       perd i es compta com a perdut; cap execució "
         "es refusa.\n"
         "                       Sense límit, una execució amb un missatge que "
         "no pot\n"
         "                       arribar mai es refusa, com al programa\n"
         "  --genera FAMILIA:NODES[,NODES...][:PARAMETRE]\n"
         "                       xarxes fetes amb els generadors de "
         "genera_xarxa (famílies\n"
         "                       i paràmetres: genera_xarxa --ajuda), una per "
         "mida, amb el\n"
         "                       nom FAMILIA-NODES[-PARAMETRE]; es pot "
         "repetir. S'executen\n"
         "                       després dels fitxers, en l'ordre donat\n"
         "  --llavor-xarxa S     llavor dels generadors (per defecte 1)\n"
         "  --csv FITXER         una fila per execució: xarxa, nodes, arestes, "
         "protocol,\n"
         "                       missatges, llavor, fils, estat (ok o "
         "refusat), lliurats,\n"
         "                       salts (la suma de les distàncies dels "
         "lliurats),\n"
         "                       distancia_maxima, distancia_mitjana, segons, "
         "salts_per_segon,\n"
         "                       motiu (el text del refús), perduts, "
         "taxa_lliurament\n"
         "                       (lliurats / generats), fitxer (buit per a una "
         "xarxa\n"
         "                       generada) i limit_salts (0: cap)\n"
         "  --csv-nodes FITXER   una fila per node i execució: xarxa, "
         "protocol,\n"
         "                       missatges, llavor, node, rang, mis_origen,\n"
         "                       mis_intermediari, mis_desti\n"
         "  --csv-missatges FITXER\n"
         "                       una fila per missatge i execució: xarxa, "
         "protocol,\n"
         "                       missatges, llavor, missatge, origen, desti, "
         "estat (lliurat\n"
         "                       o perdut), salts (els seus traspassos) i "
         "cami_minim (el\n"
         "                       camí més curt en salts; buit si no n'hi ha)\n"
         "  --sortida CARPETA    per a cada execució, el text de la consola i "
         "el\n"
         "                       resultats.txt que el programa hauria fet amb "
         "aquella llavor\n"
         "  --grafics CARPETA    gràfics SVG i PDF fets amb gnuplot "
         "(gnuplot-nox): la\n"
         "                       càrrega segons el rang, la distància mitjana "
         "segons els\n"
         "                       missatges, la distribució de la càrrega; amb "
         "--genera de\n"
         "                       diverses mides, el lliurament i els salts "
         "segons la mida;\n"
         "                       amb --csv-missatges, l'estirament dels "
         "camins. Sense\n"
         "                       gnuplot, hi deixa les dades i els guions\n"
         "  --continua           conserva les files de les execucions ja fetes "
         "dels CSV\n"
         "                       (les mateixes opcions), fa la resta i les hi "
         "afegeix\n"
         "  --tros K/N           només el tros K de N: les execucions K, K+N, "
         "K+2N... de\n"
         "                       l'escombrat sencer\n"
         "  --uneix A.csv ...    uneix els CSV d'execucions dels trossos, "
         "donats en ordre\n"
         "                       (1/N, 2/N...), al fitxer de --csv, i en "
         "mostra el resum\n"
         "  --ajuda              mostra aquest text\n"
         "\n"
         "Els CSV segueixen l'RFC 4180 (línies acabades en CRLF) i s'escriuen "
         "fila a fila\n"
         "en l'ordre de l'escombrat; un camp que comença per =, +, -, @, "
         "tabulador o CR\n"
         "porta una cometa simple al davant perquè un full de càlcul no el "
         "prengui per una\n"
         "fórmula. Una sortida que és el mateix fitxer que una entrada o que "
         "una altra\n"
         "sortida es refusa abans de començar. La sortida estàndard mostra un "
         "resum per\n"
         "configuració amb intervals de confiança del 95 % (t de Student). "
         "Una execució\n"
         "refusada (un missatge que no pot arribar) es compta i l'escombrat "
         "continua.\n"
         "SIGINT o SIGTERM aturen l'escombrat entre dues execucions, amb les "
         "files senceres\n"
         "i sense resum. Una barra de progrés surt a la sortida d'errors quan "
         "és un\n"
         "terminal.\n"
         "\n"
         "El generador de missatges tria els nodes 1 i N com a origen i com a "
         "destí la\n"
         "meitat de vegades que els altres (la regla dels extrems de la font "
         "aleatòria).\n"
         "\n"
         "Estat de sortida: 0 fet; 1 una xarxa refusada, una execució fallida "
         "o un\n"
         "fitxer no escrit o que no es pot crear (la resta es fa igualment); "
         "2 arguments "
         "incorrectes; 3 sense\n"
         "gnuplot, o gnuplot ha fallat (les dades i els guions hi són); 130 "
         "o 143\n"
         "interromput per SIGINT o SIGTERM.\n";
}

}  // namespace experimenta
