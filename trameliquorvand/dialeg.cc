#include "trameliquorvand/dialeg.h"

#include <string>

#include "base/error.h"

namespace trameliquorvand {
namespace {

constexpr char kMarc[] =
    "        -----------------------------------------------------------------";
constexpr char kTitol[] =
    "        ------------- PRACTICA DE TRAMELIQUORVAND (QOM 7) --------------";
constexpr char kPreguntaMissatges[] =
    "             Numero de missatges a generar :            ";
constexpr char kPreguntaProtocol[] =
    "             Protocol (1 randomwalk) (2 inteligent) :      ";
constexpr char kPreguntaRuta[] = "             Ruta :      ";

}  // namespace

respostes dialeg(entrada_consola& entrada, std::ostream& sortida) {
  respostes r;
  sortida << kMarc << '\n' << kTitol << '\n' << kMarc << "\n\n";
  sortida << kPreguntaMissatges << std::flush;
  r.num_missatges = entrada.llegir_enter(
      "el nombre de missatges a generar (un enter de 0 o mes)");
  if (r.num_missatges < 0)
    throw base::error_a(
        kNomEntrada, entrada.linia(),
        "s'esperava un nombre de missatges de 0 o mes, s'ha trobat " +
            std::to_string(r.num_missatges));
  sortida << "\n\n" << kPreguntaProtocol << std::flush;
  r.protocol = entrada.llegir_enter("el protocol (1 o 2)");
  if (r.protocol != 1 && r.protocol != 2)
    throw base::error_a(
        kNomEntrada, entrada.linia(),
        "s'esperava el protocol 1 (randomwalk) o 2 (inteligent), s'ha trobat " +
            std::to_string(r.protocol));
  sortida << "\n\n" << kPreguntaRuta << std::flush;
  r.ruta = entrada.llegir_ruta();
  sortida << "\n\n";
  return r;
}

}  // namespace trameliquorvand
