// The program's phrases for its error lines, in one table: the end of an
// input, the network file's opening, reading and format, the dialogue,
// memory, threads, writing and the unforeseen error, so one event has one
// wording wherever it is raised. Not here: the "<font>, linia <n>: " before a
// place (error_a, error.h), what a read expected (its caller names it), the
// kinds of file that are not regular (llegir_fitxer/fitxers.cc), the refusal
// of a message that cannot be delivered (trameliquorvand/analisi.cc) and a
// node's own failures (trameliquorvand/node.cc). Names and values quoted
// from outside (file names, text found in a file) are made visible (see
// error.h); the system's reasons (strerror texts) are passed in as they come.
//
// Thread safety: pure functions and constants.
#ifndef BASE_FRASES_H_
#define BASE_FRASES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace base::frases {

// What a read found when the input ended: "s'ha trobat el final del fitxer".
inline constexpr char kFinalDelFitxer[] = "el final del fitxer";
inline constexpr char kFinalDeLEntrada[] = "el final de l'entrada";

// "s'esperava <que>, s'ha trobat <trobat>": the tail of every line that
// names a place in an input.
std::string esperava(std::string_view que, std::string_view trobat);
// "<cita(vist)>, que no cap en un enter de 32 bits"
std::string no_cap_en_32_bits(std::string_view vist);

// Opening the network file. `nom` is the file name as typed; `tallada`
// says the typed path was cut at 30 characters.
std::string nom_amb_nul(std::string_view nom);
std::string no_existeix(std::string_view nom, bool tallada);
// `que` names the kind of file, with its article ("una carpeta").
std::string no_regular(std::string_view nom, std::string_view que);
// `motiu`: the system's reason ("Permission denied").
std::string sense_permis(std::string_view nom, std::string_view motiu);
std::string no_es_pot_obrir(std::string_view nom, std::string_view motiu);
std::string no_es_pot_llegir(std::string_view nom, std::string_view motiu);
// A file that is not the same at the second read: another identity, another
// count, or the node lines the first read missed.
std::string fitxer_canviat(std::string_view nom);
std::string fitxer_canviat(std::string_view nom, std::int64_t nodes_abans,
                           std::int64_t nodes_ara);
std::string fitxer_canviat_linies(std::string_view nom,
                                  std::int64_t num_nodes);

// The network file's format, after "<nom>, linia <n>: ".
std::string capcalera_sense_espai();
std::string nombre_de_nodes_petit(std::int64_t trobat);
std::string falten_linies_de_nodes(std::int64_t num_nodes);
std::string node_fora_de_rang(std::int64_t num_nodes, std::int64_t trobat);

// The dialogue, after "entrada estandard, linia <n>: ".
std::string missatges_negatius(std::int64_t trobat);
// `protocols` lists the protocols there are, with their names.
std::string protocol_erroni(std::int64_t trobat, std::string_view protocols);
std::string ruta_sense_final();

// Memory. `k` is the agent being started, `total` the agents of the run.
std::string sense_memoria_matriu(std::int64_t num_nodes);
// Memory refused where no step names what it was for (the dialogue).
std::string sense_memoria();
std::string sense_memoria_xarxa();
std::string sense_memoria_agent(std::int64_t k, std::int64_t total);
std::string sense_memoria_node(std::int64_t id);
std::string sense_memoria_missatges();
// The same event found before the first message, by the size probe.
std::string sense_memoria_missatges(std::int64_t num_missatges,
                                    std::int64_t megabytes);

// Threads.
std::string fil_agent_no_iniciat(std::int64_t k, std::int64_t total,
                                 std::string_view motiu);
std::string fils_piscina_no_iniciats(std::string_view motiu);

// Writing. `nom` is the file written; `motiu` the system's reason.
std::string no_es_pot_escriure(std::string_view nom, std::string_view motiu);
std::string sortida_no_escrita();

// A run stopped from outside before it ended (trameliquorvand::aturada).
std::string simulacio_aturada();

// Anything the program did not foresee; `que` is the exception's text.
std::string error_inesperat(std::string_view que);

// A run spread over processes (mpi/). `rang` is a process's rank.
// MPI gave less than the thread level the _mpi programs need.
std::string mpi_sense_fils(std::string_view demanat, int donat);
// A process that ended its part of the run without a failure of its own.
std::string proces_acabat_sense_motiu(int rang);
// Memory for the hand-offs another process sent.
std::string sense_memoria_remots(int rang);
// The job was ended from outside (mpirun's SIGTERM: another process died,
// or the job was stopped).
std::string treball_mpi_aturat();

}  // namespace base::frases

#endif  // BASE_FRASES_H_
