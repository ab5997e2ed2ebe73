/*
 * Holds the console conversation that opens a run: it prints the banner, then asks for each answer
 * in turn and checks a number before the next question appears. The first unusable answer throws,
 * so the output stops at the question that failed. The protocol prompt and its error texts are
 * built from kProtocols. text_preguntes must give the same bytes as a complete dialogue, so a
 * change to the line ends in one has to be made in the other.
 */
#include "trameliquorvand/dialeg.h"

#include <string>

#include "base/error.h"
#include "base/frases.h"
#include "trameliquorvand/encaminament.h"

namespace trameliquorvand {
namespace {

constexpr char kMarc[] =
    "        -----------------------------------------------------------------";
constexpr char kTitol[] =
    "        ------------- PRACTICA DE TRAMELIQUORVAND (QOM 7) --------------";
constexpr char kPreguntaMissatges[] =
    "             Numero de missatges a generar :            ";
constexpr char kPreguntaRuta[] = "             Ruta :      ";

// The protocols as the question lists them: "(1 randomwalk) (2 inteligent)".
std::string pregunta_protocol() {
  std::string s = "             Protocol";
  for (num_protocol p : kProtocols)
    s += " (" + std::to_string(numero(p)) + ' ' + descripcio(p).nom + ')';
  return s + " :      ";
}

// "1 o 2" or, with the names, "1 (randomwalk) o 2 (inteligent)"; before the
// last one "o", between the others ", ".
std::string llista_protocols(bool amb_noms) {
  std::string s;
  for (std::size_t k = 0; k < std::size(kProtocols); ++k) {
    // With two protocols, k = 1 is already the last, giving "1 o 2"; a third would give "1, 2 o
    // 3".
    if (k > 0) s += k + 1 == std::size(kProtocols) ? " o " : ", ";
    s += std::to_string(numero(kProtocols[k]));
    if (amb_noms) s += std::string(" (") + descripcio(kProtocols[k]).nom + ')';
  }
  return s;
}

}  // namespace

std::string text_preguntes() {
  std::string s;
  ((((s += kMarc) += '\n') += kTitol) += '\n');
  ((s += kMarc) += "\n\n");
  ((s += kPreguntaMissatges) += "\n\n");
  ((s += pregunta_protocol()) += "\n\n");
  ((s += kPreguntaRuta) += "\n\n");
  return s;
}

respostes dialeg(entrada_consola& entrada, std::ostream& sortida) {
  respostes r;
  sortida << kMarc << '\n' << kTitol << '\n' << kMarc << "\n\n";
  sortida << kPreguntaMissatges << std::flush;
  r.num_missatges = entrada.llegir_enter(
      "el nombre de missatges a generar (un enter de 0 o mes)");
  if (r.num_missatges < 0)
    throw base::error_a(kNomEntrada, entrada.linia(),
                        base::frases::missatges_negatius(r.num_missatges));
  sortida << "\n\n" << pregunta_protocol() << std::flush;
  r.protocol =
      entrada.llegir_enter("el protocol (" + llista_protocols(false) + ")");
  // Checked here because descripcio requires a number that protocol_de accepts.
  if (!protocol_de(r.protocol))
    throw base::error_a(
        kNomEntrada, entrada.linia(),
        base::frases::protocol_erroni(r.protocol, llista_protocols(true)));
  sortida << "\n\n" << kPreguntaRuta << std::flush;
  // The reader skips the line end left after the protocol number, but a blank typed there becomes
  // the path's first character.
  r.ruta = entrada.llegir_ruta();
  sortida << "\n\n";
  return r;
}

}  // namespace trameliquorvand
