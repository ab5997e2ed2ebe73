/*
 * Carries out a sweep of runs and turns the results into CSV rows, running totals, a text summary
 * and plots. For a new or continued sweep, escombra loads the networks, lists the runs in a fixed
 * order, opens the outputs, hands runs to an executor and takes the results back in that same
 * order. uneix reaches the totals by reading the rows that shards already wrote. Both ways end in
 * acaba, which prints the summary and makes the plots. The fixed order carries the rest: sharding
 * deals runs by number, continuing keeps a prefix, and joining interleaves the shards again.
 */
#include "tools/experimenta/escombrat.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "base/error.h"
#include "tools/comu/fitxers.h"
#include "tools/comu/sortides.h"
#include "tools/comu/nombres.h"
#include "tools/experimenta/agregats.h"
#include "tools/experimenta/barra_progres.h"
#include "tools/experimenta/csv.h"
#include "tools/experimenta/execucio.h"
#include "tools/experimenta/executors.h"
#include "tools/experimenta/grafics.h"
#include "tools/experimenta/guions_gnuplot.h"
#include "tools/experimenta/represa.h"
#include "tools/experimenta/resum.h"
#include "tools/experimenta/xarxes.h"

namespace experimenta {
namespace {

using trameliquorvand::resum_execucio;

// Thrown out of the sweep when a signal stops it.
struct interrupcio {
  int senyal = 0;
};

// One run, held as positions in the lists of networks, protocols and message counts, plus the seed
// itself. Those lists may only grow at the end once a job refers to them, or the positions would
// point at something else.
struct treball {
  std::size_t xarxa = 0;
  std::size_t i_protocol = 0;
  std::size_t i_missatges = 0;
  std::uint64_t llavor = 0;
};

// What a sweep gathers for its summary and its plots, from its runs or
// from their rows read back.
struct recompte {
  // One entry per configuration, found with configuracio(); runs that differ just in their seed
  // add up in the same entry.
  std::vector<agregat> agregats;
  // One entry per network and protocol, at xarxa * protocols + i_protocol. It has no place for the
  // message count, because only runs with missatges_grafics messages are added to it.
  std::vector<carrega_protocol> carregues;
  // Stays empty unless per_missatge is set, so that flag must be checked before indexing it.
  std::vector<agregat_missatges> missatges;
  std::int32_t missatges_grafics = 0;
  bool per_missatge = false;

  recompte(const ordre& o, std::size_t xarxes, bool per_missatge_)
      : per_missatge(per_missatge_) {
    const std::size_t configuracions =
        xarxes * o.protocols.size() * o.missatges.size();
    agregats.resize(configuracions);
    if (per_missatge) missatges.resize(configuracions);
    carregues.resize(xarxes * o.protocols.size());
    // The largest message count is the one whose node loads are gathered. The list must not be
    // empty, since the result of max_element is dereferenced.
    missatges_grafics =
        *std::max_element(o.missatges.begin(), o.missatges.end());
  }
};

std::size_t configuracio(const ordre& o, const treball& t) {
  // The network varies slowest and the message count fastest. With 2 protocols and 3 message
  // counts, network 1, protocol 0 and count 2 give (1 * 2 + 0) * 3 + 2 = 8.
  return (t.xarxa * o.protocols.size() + t.i_protocol) * o.missatges.size() +
         t.i_missatges;
}

// The summary and the plots of a sweep, or of the shards joined. Returns
// the status the plots add.
int acaba(const ordre& o, const context& c,
          const std::vector<xarxa_carregada>& xarxes, const recompte& r,
          bool carregues, std::ostream& sortida, std::ostream& errors) {
  sortida << text_resum(o, xarxes, r.agregats,
                        r.per_missatge ? &r.missatges : nullptr);
  // The flush makes a failure of buffered output show in the stream's state before it is tested on
  // the next line.
  sortida.flush();
  const int resum = sortida ? 0 : 1;
  if (resum != 0)
    errors << kNomPrograma
           << ": no s'ha pogut escriure el resum a la sortida estandard\n";
  if (o.grafics.empty()) return resum;
  std::vector<grafic> grafics;
  if (carregues)
    grafics.push_back(
        grafic_carrega_rang(o, xarxes, r.carregues, r.agregats,
                            r.missatges_grafics));
  grafics.push_back(grafic_distancia(o, xarxes, r.agregats));
  if (carregues)
    grafics.push_back(
        grafic_distribucio(o, xarxes, r.carregues, r.agregats,
                           r.missatges_grafics));
  for (grafic& g : grafics_mida(o, xarxes, r.agregats))
    grafics.push_back(std::move(g));
  if (r.per_missatge)
    grafics.push_back(grafic_estirament(o, xarxes, r.missatges));
  const int g = fes_grafics(o.grafics, grafics, c.path, errors);
  // The plots are attempted even when the summary could not be written, but that failure then
  // decides the status, whatever the plots return.
  return resum != 0 ? 1 : g;
}

// The folders of --grafics and --sortida. Throws error_arguments.
void crea_carpetes(const ordre& o) {
  for (const auto& [carpeta, opcio] : {std::pair{o.grafics, "--grafics"},
                                       std::pair{o.sortida, "--sortida"}}) {
    if (carpeta.empty()) continue;
    std::error_code ec;
    std::filesystem::create_directories(carpeta, ec);
    // The error code alone is not enough: the path must also turn out to be a folder, and not
    // something else of that name.
    if (ec || !std::filesystem::is_directory(carpeta))
      throw error_arguments(opcio, "no es pot crear la carpeta " +
                                       base::cita(carpeta) +
                                       (ec ? ": " + ec.message() : ""));
  }
}

// One sweep, from its order to its exit status, meant to be executed once. The steps depend on
// each other: the jobs need the networks, the totals need the number of networks, and continuing
// needs the jobs and the totals. From then on recull is the one place where a finished run reaches
// the files and the totals.
class escombrat {
 public:
  escombrat(const ordre& o, const context& c, std::ostream& sortida,
            std::ostream& errors)
      : o_(o), c_(c), sortida_(sortida), errors_(errors) {}

  int executa();

 private:
  void carrega_xarxes();
  void fes_treballs();
  // Opens the outputs before the first run, so that a long sweep does not
  // fail at its end; with --continua keeps the rows of the runs already
  // done and gives how many. Throws error_arguments.
  std::size_t obre_sortides();
  std::size_t conserva_fetes();
  void executa_treballs(std::size_t primer);
  peticio_execucio peticio(std::size_t i) const;
  void recull(const treball& t, execucio& e, bool consola_escrita);
  std::string base_nom(const treball& t) const;
  // Erases the bar first, so the message does not land on top of it. It records status 1 but does
  // not stop the sweep; the caller decides whether to go on.
  void falla(const std::string& linia) {
    if (barra_) barra_->esborra();
    errors_ << kNomPrograma << ": " << linia << '\n';
    estat_ = 1;
  }
  void escriu(std::unique_ptr<escriptor_files>& f, const std::string& files);

  // The order, the context and both streams are held by reference and must outlive the object.
  const ordre& o_;
  const context& c_;
  std::ostream& sortida_;
  std::ostream& errors_;
  int estat_ = 0;
  // Null when the output was not asked for and also after a failed write, so every use tests the
  // pointer first.
  std::unique_ptr<escriptor_files> csv_, csv_nodes_, csv_missatges_;
  // Requests hand out pointers into these elements, so the list must not change size while runs
  // are under way.
  std::vector<xarxa_carregada> xarxes_;
  // One slot per network, at the network's own index, filled the first time its shortest paths are
  // needed.
  std::vector<std::unique_ptr<camins_minims>> camins_;
  // This sweep's or shard's runs in order. The position here is the run's number for the executor,
  // the bar and the continuation.
  std::vector<treball> treballs_;
  // Optional because its size depends on the number of networks, known only after loading.
  std::optional<recompte> recompte_;
  std::optional<barra_progres> barra_;
  // Set at the first failure under --sortida. From then on no console file is requested and no
  // results file is written, while the sweep itself continues.
  bool sortida_fallida_ = false;
};

void escombrat::carrega_xarxes() {
  for (const std::string& ruta : o_.xarxes) {
    try {
      xarxes_.push_back(carrega_xarxa(ruta));
    } catch (const base::error_programa& e) {
      falla(e.what());
      // A network that cannot be loaded keeps its place, marked as failed, so the sweep goes on
      // with the others and the rest of the program still finds it in the list.
      xarxa_carregada x;
      x.ruta = ruta;
      x.fitxer = ruta;
      x.fallida = true;
      xarxes_.push_back(std::move(x));
    }
  }
  for (const familia_generada& g : o_.generades)
    for (const std::int32_t n : g.nodes)
      xarxes_.push_back(genera_xarxa(g.familia, n, g.parametre, o_.llavor_xarxa));
  posa_noms(xarxes_);
  camins_.resize(xarxes_.size());
}

// Every run of the whole sweep in its order; a shard keeps every n-th.
void escombrat::fes_treballs() {
  // Counts the runs of the whole sweep, kept or not, which is what lets shards deal them out
  // without overlap. Part 2 of 3 keeps the runs with i % 3 == 1, that is 1, 4, 7 and so on.
  // Repetition k uses the seed llavor + k, so every configuration gets the same seeds.
  std::int64_t i = 0;
  for (std::size_t x = 0; x < xarxes_.size(); ++x) {
    // A failed network uses up no run numbers, so the shards fit together when each of them loads
    // the same networks.
    if (xarxes_[x].fallida) continue;
    for (std::size_t ip = 0; ip < o_.protocols.size(); ++ip)
      for (std::size_t im = 0; im < o_.missatges.size(); ++im)
        for (std::int64_t k = 0; k < o_.repeticions; ++k, ++i)
          if (i % o_.part.n == o_.part.k - 1)
            treballs_.push_back(
                {x, ip, im, o_.llavor + static_cast<std::uint64_t>(k)});
  }
}

// The fields of a runs row that say which run it is.
std::vector<std::string> clau_execucio(const ordre& o,
                                       const xarxa_carregada& x,
                                       const treball& t) {
  // The order of these fields must match clau_fila, since the two lists are compared whole. The
  // thread count and the hop limit are part of the key, so rows made with other values are not
  // taken as done.
  return {x.ruta,
          std::to_string(x.nodes),
          std::to_string(x.arestes),
          std::to_string(o.protocols[t.i_protocol]),
          std::to_string(o.missatges[t.i_missatges]),
          std::to_string(t.llavor),
          std::to_string(o.fils),
          x.fitxer,
          std::to_string(o.limit_salts)};
}

std::vector<std::string> clau_fila(const std::vector<std::string>& c) {
  using namespace columna;
  // The columns are indexed without a size check, so this is for rows that llegeix_fila has
  // accepted.
  return {c[xarxa],     c[nodes],    c[arestes],
          c[protocol],  c[missatges], c[llavor],
          c[fils],      c[fitxer],   c[limit_salts]};
}

// The records of `nom` after its header, which must be `capcalera`.
std::vector<registre_csv> registres_de(const std::string& nom,
                                       const std::string& opcio,
                                       const std::string& text,
                                       const char* capcalera) {
  // The header stays in the result as record 0. Callers count on it: run rows start at index 1,
  // and the end offset of record 0 is where the rows begin.
  std::vector<registre_csv> r = registres_csv(text);
  if (r.empty() || r[0].camps != camps_capcalera(capcalera))
    throw error_arguments(opcio, base::cita(nom) +
                                     " no comença amb la capçalera " +
                                     capcalera);
  return r;
}

// A nodes' or messages' file to continue: its records, and for each run
// kept so far, its rows and the offset just past them.
struct fitxer_secundari {
  std::string nom, opcio;
  const char* capcalera = nullptr;
  // False also when the file exists but stops inside its header, because a_continuar gives no text
  // for it.
  bool hi_es = false;
  std::vector<registre_csv> registres;
  std::vector<std::vector<std::size_t>> per_execucio;  // record indices
  // Entry k is the length the file must be cut to in order to keep runs 0 to k. A run without rows
  // repeats the offset of the run before it.
  std::vector<std::uint64_t> fi_execucio;
};

// The text of a file to continue; none when it is not there or was stopped
// before the end of its header, which is then written again.
std::optional<std::string> a_continuar(const std::string& nom,
                                       const std::string& opcio,
                                       const char* capcalera) {
  // The search asks whether the header line begins with the whole text of the file, and the size
  // test leaves out a complete header. With a header "ab", the texts "", "a" and "ab\r" count as
  // stopped early, while "ab\r\n" is a file to continue.
  auto text = llegeix_si_hi_es(nom, opcio);
  if (text && (std::string(capcalera) + "\r\n").rfind(*text, 0) == 0 &&
      text->size() < std::string(capcalera).size() + 2)
    return std::nullopt;
  return text;
}

// Works out how many runs at the start of treballs_ are complete on disk. The runs file gives a
// first count, and the nodes' and messages' files can only lower it. The runs kept are then added
// to the totals from their rows, and each file is reopened at the offset where its last kept run
// ends.
std::size_t escombrat::conserva_fetes() {
  const std::string opcio = "--continua";
  const auto text = a_continuar(o_.csv, opcio, kCapcaleraCsv);
  if (!text) {
    // Without a runs file no run can be known as done, so the outputs asked for are opened just as
    // for a new sweep.
    for (auto [f, nom, op, cap] :
         {std::tuple{&csv_, &o_.csv, "--csv", kCapcaleraCsv},
          std::tuple{&csv_nodes_, &o_.csv_nodes, "--csv-nodes",
                     kCapcaleraCsvNodes},
          std::tuple{&csv_missatges_, &o_.csv_missatges, "--csv-missatges",
                     kCapcaleraCsvMissatges}})
      if (!nom->empty())
        *f = std::make_unique<escriptor_files>(*nom, op, cap, std::nullopt);
    return 0;
  }
  const std::vector<registre_csv> files =
      registres_de(o_.csv, opcio, *text, kCapcaleraCsv);
  // The runs rows that are this sweep's, in its order.
  std::vector<fila_llegida> fetes;
  // Row i must be the run expected at that point, and the first one that is not ends the search.
  // What is kept is therefore a prefix with no gaps, which a single number can describe.
  for (std::size_t i = 1; i < files.size() && fetes.size() < treballs_.size();
       ++i) {
    auto f = llegeix_fila(files[i].camps);
    const treball& t = treballs_[fetes.size()];
    if (!f || clau_fila(f->camps) != clau_execucio(o_, xarxes_[t.xarxa], t))
      break;
    fetes.push_back(std::move(*f));
  }
  std::size_t n = fetes.size();

  // A run's nodes' and messages' rows come before its own row, so a run is
  // kept only with all of them: a node row per node and a message row per
  // message of a run that ended.
  std::vector<fitxer_secundari> secundaris;
  for (auto [nom, op, cap] :
       {std::tuple{&o_.csv_nodes, "--csv-nodes", kCapcaleraCsvNodes},
        std::tuple{&o_.csv_missatges, "--csv-missatges",
                   kCapcaleraCsvMissatges}}) {
    if (nom->empty()) continue;
    fitxer_secundari f;
    f.nom = *nom;
    f.opcio = op;
    f.capcalera = cap;
    const auto t = a_continuar(*nom, opcio, cap);
    f.hi_es = t.has_value();
    if (t) f.registres = registres_de(*nom, opcio, *t, cap);
    // n may already have been lowered by the file before this one. Later it can only fall further,
    // so indexing these lists below n stays within bounds.
    f.per_execucio.resize(n);
    // Until a row is found, a run's offset is the end of the header.
    f.fi_execucio.assign(n, f.hi_es ? f.registres[0].fi : 0);
    // j is the run whose rows are being read. It only moves forward, because rows were written in
    // the order of the runs.
    std::size_t j = 0;
    for (std::size_t i = 1; i < f.registres.size() && j < n; ++i) {
      const auto& c = f.registres[i].camps;
      // The nodes' and messages' rows share their leading columns, so one test serves both. The
      // size check comes first because a record cut short may lack them.
      auto es_de = [&](std::size_t k) {
        const treball& tk = treballs_[k];
        return c.size() > columna::llavor_fila &&
               c[columna::xarxa] == xarxes_[tk.xarxa].ruta &&
               c[columna::protocol_fila] ==
                   std::to_string(o_.protocols[tk.i_protocol]) &&
               c[columna::missatges_fila] ==
                   std::to_string(o_.missatges[tk.i_missatges]) &&
               c[columna::llavor_fila] == std::to_string(tk.llavor);
      };
      // The row is not of run j, so that run's rows are over. Runs passed on the way inherit the
      // offset before them: with rows for runs 0 and 2 and none for 1, the first row of run 2
      // moves j from 0 to 2, and run 1 keeps the end of run 0.
      while (j < n && !es_de(j)) {
        if (j + 1 < n) f.fi_execucio[j + 1] = f.fi_execucio[j];
        ++j;
      }
      // The row fits no remaining run, so it and what follows are left out of the part kept.
      if (j >= n) break;
      f.per_execucio[j].push_back(i);
      f.fi_execucio[j] = f.registres[i].fi;
    }
    // The runs after the last row found have no rows either and take the last offset reached.
    for (; j + 1 < n; ++j) f.fi_execucio[j + 1] = f.fi_execucio[j];
    // This compares the addresses of the header constants, not their text, so capcalera must hold
    // the constant itself.
    const bool nodes = f.capcalera == kCapcaleraCsvNodes;
    for (std::size_t k = 0; k < n; ++k) {
      const bool ok =
          fetes[k].resum.resultat == resum_execucio::estat::ok;
      // A refused run writes no rows here. One that ended on a network of 9 nodes needs 9 node
      // rows; with 8, the first such run and those after it are done again.
      const std::size_t esperades =
          !ok ? 0
          : nodes
              ? static_cast<std::size_t>(xarxes_[treballs_[k].xarxa].nodes)
              : static_cast<std::size_t>(fetes[k].resum.generats);
      if (f.per_execucio[k].size() != esperades) {
        n = k;
        break;
      }
    }
    secundaris.push_back(std::move(f));
  }
  for (const fitxer_secundari& f : secundaris)
    if (!f.hi_es && n > 0)
      throw error_arguments(opcio, base::cita(f.nom) + " no hi és, però " +
                                       base::cita(o_.csv) +
                                       " té execucions fetes");

  // The n runs kept: their figures counted, every file cut back after them.
  for (std::size_t k = 0; k < n; ++k)
    afegeix_execucio(recompte_->agregats[configuracio(o_, treballs_[k])],
                     fetes[k].resum, fetes[k].segons);
  // Record 0 is the header, so files[n] is the row of the n-th run: 3 runs kept cut the file after
  // files[3], and none kept cut it after the header.
  csv_ = std::make_unique<escriptor_files>(o_.csv, "--csv", kCapcaleraCsv,
                                           files[n].fi);
  for (fitxer_secundari& f : secundaris) {
    const bool nodes = f.capcalera == kCapcaleraCsvNodes;
    for (std::size_t k = 0; k < n; ++k) {
      const treball& t = treballs_[k];
      if (nodes) {
        // The same choice as in recull: only runs with the largest message count feed the node
        // loads, so a continued sweep gathers what an uninterrupted one would.
        if (o_.missatges[t.i_missatges] != recompte_->missatges_grafics ||
            f.per_execucio[k].empty())
          continue;
        std::vector<resum_execucio::fila> files_node;
        for (std::size_t i : f.per_execucio[k]) {
          const auto& c = f.registres[i].camps;
          if (c.size() <= columna::mis_desti) continue;
          resum_execucio::fila fila;
          fila.id = static_cast<std::int32_t>(
              comu::enter(c[columna::node]).value_or(0));
          fila.rang = static_cast<std::int32_t>(
              comu::enter(c[columna::rang]).value_or(0));
          fila.mis_origen = comu::enter(c[columna::mis_origen]).value_or(0);
          fila.mis_intermediari =
              comu::enter(c[columna::mis_intermediari]).value_or(0);
          fila.mis_desti = comu::enter(c[columna::mis_desti]).value_or(0);
          files_node.push_back(fila);
        }
        afegeix_carregues(
            recompte_->carregues[t.xarxa * o_.protocols.size() + t.i_protocol],
            files_node);
      } else {
        // This entry exists because the messages' file is in the list exactly when --csv-missatges
        // is given, the condition that also sets per_missatge.
        agregat_missatges& a = recompte_->missatges[configuracio(o_, t)];
        for (std::size_t i : f.per_execucio[k]) {
          const auto& c = f.registres[i].camps;
          if (c.size() <= columna::cami_minim) continue;
          // A shortest path that does not read as a number counts as -1, negative like the
          // distances files_missatges leaves blank.
          afegeix_missatge(
              a, c[columna::estat_missatge] == "lliurat",
              comu::enter(c[columna::salts_missatge]).value_or(0),
              static_cast<std::int32_t>(
                  comu::enter(c[columna::cami_minim]).value_or(-1)));
        }
      }
    }
    auto& desti = nodes ? csv_nodes_ : csv_missatges_;
    // The offset is looked up with the final n, which may be smaller than when this file was
    // scanned because a later file lowered it. With n at 0 there is no run n - 1, so the end of
    // the header is used.
    desti = std::make_unique<escriptor_files>(
        f.nom, f.opcio, f.capcalera,
        f.hi_es ? std::optional<std::uint64_t>(
                      n == 0 ? f.registres[0].fi : f.fi_execucio[n - 1])
                : std::nullopt);
  }
  return n;
}

std::size_t escombrat::obre_sortides() {
  std::size_t fetes = 0;
  if (o_.continua) {
    fetes = conserva_fetes();
  } else {
    // An option that was not given leaves its pointer null, which later turns writing to it into a
    // no-op.
    auto obre = [](std::unique_ptr<escriptor_files>& f, const std::string& nom,
                   const std::string& opcio, const char* capcalera) {
      if (!nom.empty())
        f = std::make_unique<escriptor_files>(nom, opcio, capcalera,
                                              std::nullopt);
    };
    obre(csv_, o_.csv, "--csv", kCapcaleraCsv);
    obre(csv_nodes_, o_.csv_nodes, "--csv-nodes", kCapcaleraCsvNodes);
    obre(csv_missatges_, o_.csv_missatges, "--csv-missatges",
         kCapcaleraCsvMissatges);
  }
  crea_carpetes(o_);
  return fetes;
}

void escombrat::escriu(std::unique_ptr<escriptor_files>& f,
                       const std::string& files) {
  if (!f || files.empty()) return;
  if (!f->escriu(files)) {
    falla("no s'ha pogut escriure el fitxer " + base::cita(f->nom()) +
          "; no s'hi escriu res mes");
    // The writer is dropped after the message has used its name. Going on after a lost row would
    // leave a gap in the file, while stopping leaves what came before it.
    f.reset();
  }
}

std::string escombrat::base_nom(const treball& t) const {
  // For a network named malla, protocol 2, 50 messages and seed 7 this gives malla_p2_m50_s7.
  return xarxes_[t.xarxa].nom + "_p" +
         std::to_string(o_.protocols[t.i_protocol]) + "_m" +
         std::to_string(o_.missatges[t.i_missatges]) + "_s" +
         std::to_string(t.llavor);
}

// Takes in one finished run: rows, results file and totals. executa_treballs calls it in the order
// of the sweep, which is why the rows come out in order even when runs end out of order.
void escombrat::recull(const treball& t, execucio& e, bool consola_escrita) {
  xarxa_carregada& x = xarxes_[t.xarxa];
  // A network can fail while later runs of it are already under way; their results are dropped
  // here.
  if (x.fallida) return;
  const resum_execucio& r = e.resum;
  // An error drops the network for the rest of the sweep and leaves no row. A refusal is a result
  // like any other: it gets its row and is counted below.
  if (r.resultat == resum_execucio::estat::error) {
    falla(base::visible(x.ruta) + ": " + amb_ruta(r.motiu, x.ruta) +
          "; no es fan mes execucions amb aquesta xarxa");
    x.fallida = true;
    return;
  }
  const std::int32_t protocol = o_.protocols[t.i_protocol];
  const std::int32_t missatges = o_.missatges[t.i_missatges];
  const bool ok = r.resultat == resum_execucio::estat::ok;

  // A run's nodes and messages first, then its own row: a sweep stopped
  // between them is continued from the run's row.
  if (csv_nodes_ && ok)
    escriu(csv_nodes_, files_nodes(x, protocol, missatges, t.llavor, r));
  if (recompte_->per_missatge && ok) {
    // Built on first use and kept, so later runs on the same network share it. Sweeps without
    // --csv-missatges do not come here.
    if (!camins_[t.xarxa]) camins_[t.xarxa] = std::make_unique<camins_minims>(x);
    camins_minims& camins = *camins_[t.xarxa];
    agregat_missatges& a = recompte_->missatges[configuracio(o_, t)];
    for (const desti_missatge& m : e.missatges)
      afegeix_missatge(a, m.lliurat, m.salts,
                       camins.distancia(m.origen, m.desti));
    escriu(csv_missatges_, files_missatges(x, protocol, missatges, t.llavor,
                                           e.missatges, camins));
  }
  if (csv_)
    escriu(csv_, fila_execucio(x, protocol, missatges, t.llavor, o_.fils,
                               o_.limit_salts, e));
  if (!o_.sortida.empty() && !sortida_fallida_) {
    const std::filesystem::path carpeta = o_.sortida;
    // Holds a reason only when something went wrong; the value escriu_fitxer returns is read the
    // same way.
    std::optional<std::string> motiu;
    if (!consola_escrita)
      motiu = "no s'ha pogut escriure el text de la consola";
    else if (e.resultats)
      motiu = comu::escriu_fitxer(carpeta / (base_nom(t) + "_resultats.txt"),
                                  *e.resultats);
    if (motiu) {
      falla("--sortida: no s'ha pogut escriure a " + base::cita(o_.sortida) +
            ": " + *motiu + "; no s'hi escriu res mes");
      sortida_fallida_ = true;
    }
  }

  // The totals are updated even when a file could not be written, so the summary still covers the
  // run.
  afegeix_execucio(recompte_->agregats[configuracio(o_, t)], r, e.segons);
  if (ok && missatges == recompte_->missatges_grafics)
    afegeix_carregues(
        recompte_->carregues[t.xarxa * o_.protocols.size() + t.i_protocol],
        r.nodes);
}

peticio_execucio escombrat::peticio(std::size_t i) const {
  const treball& t = treballs_[i];
  peticio_execucio p;
  // The executor gives this number back with the result, which is how executa_treballs knows which
  // run has ended.
  p.index = i;
  p.xarxa = t.xarxa;
  // Pointers to the network's own strings, not copies: xarxes_ has its final size by now and must
  // outlast the run.
  p.fitxer = &xarxes_[t.xarxa].fitxer;
  p.contingut = &xarxes_[t.xarxa].contingut;
  p.protocol = o_.protocols[t.i_protocol];
  p.missatges = o_.missatges[t.i_missatges];
  p.llavor = t.llavor;
  p.fils = o_.fils;
  p.limit_salts = o_.limit_salts;
  p.per_missatge = recompte_->per_missatge;
  // The console text goes straight to its file as the run makes it.
  if (!o_.sortida.empty() && !sortida_fallida_)
    p.consola = (std::filesystem::path(o_.sortida) /
                 (base_nom(t) + "_consola.txt"))
                    .string();
  return p;
}

// The runs are handed out in the sweep's order as places free up and their
// rows written in that order as soon as every earlier run has ended, so a
// slow run holds back the rows after it but not the runs. A signal stops
// the handing out; the runs under way end and are written, so the rows on
// disk are those of a prefix of the sweep's order, each whole (an executor
// may instead give up the runs under way: the prefix is then shorter).
void escombrat::executa_treballs(std::size_t primer) {
  const std::size_t total = treballs_.size();
  barra_.emplace(errors_, c_.barra_progres, static_cast<std::int64_t>(total));
  // Starts at the runs kept by --continua, so the bar counts them as done.
  barra_->mostra(static_cast<std::int64_t>(primer));
  std::unique_ptr<executor_execucions> executor =
      c_.executor ? c_.executor(o_) : executor_per_defecte(o_.fils);
  // A run whose network has failed is never started and stays per_fer, which the writing loop
  // below passes over.
  enum : char { per_fer, en_curs, feta };
  std::vector<char> estat(total, per_fer);
  // Results waiting for an earlier run. If 4 and 5 are under way and 5 ends first, it waits here
  // until 4 ends, and then both are written in order.
  std::map<std::size_t, resultat_execucio> acabades;
  std::size_t seguent = primer;  // the next to hand out
  std::size_t escrites = primer;  // every run before it written or skipped
  std::size_t en_marxa = 0;
  int senyal = 0;
  // Remembers the first signal seen and does not ask again. The executor receives it too, so that
  // a signal can be noticed while waiting for a run.
  const std::function<bool()> atura = [&] {
    if (senyal == 0 && c_.interrupcio) senyal = c_.interrupcio();
    return senyal != 0;
  };
  for (;;) {
    bool escrit = false;
    // Stops at the first run still under way; a finished run beyond it has to wait.
    for (; escrites < seguent && estat[escrites] != en_curs; ++escrites) {
      const auto it = acabades.find(escrites);
      if (it == acabades.end()) continue;  // skipped: its network refused
      recull(treballs_[escrites], it->second.e, it->second.consola_escrita);
      acabades.erase(it);
      escrit = true;
    }
    if (escrit) {
      // The rows, whole, on disk before the next look for a signal.
      for (auto* f : {&csv_, &csv_nodes_, &csv_missatges_})
        if (*f && !(*f)->buida()) {
          falla("no s'ha pogut escriure el fitxer " +
                base::cita((*f)->nom()) + "; no s'hi escriu res mes");
          f->reset();
        }
      barra_->mostra(static_cast<std::int64_t>(escrites));
    }
    while (senyal == 0 && seguent < total && en_marxa < executor->places()) {
      // Asked before each run is handed out, so no new run starts once a signal has been seen.
      if (atura()) break;
      if (!xarxes_[treballs_[seguent].xarxa].fallida) {
        executor->comenca(peticio(seguent));
        estat[seguent] = en_curs;
        ++en_marxa;
      }
      ++seguent;
    }
    // The end, both for a complete sweep and for one stopped by a signal: nothing is under way and
    // every run handed out has been written or skipped.
    if (en_marxa == 0 && escrites == seguent) break;
    // Only skipped runs remain between escrites and seguent. There is nothing to wait for, so
    // another turn moves escrites past them.
    if (en_marxa == 0) continue;
    auto acabada = executor->espera(atura);
    if (!acabada) break;  // the runs under way given up
    auto& [i, r] = *acabada;
    --en_marxa;
    estat[i] = feta;
    acabades.emplace(i, std::move(r));
  }
  barra_->esborra();
  if (senyal != 0) {
    // The files are closed before the message tells the user that the rows are there to continue
    // from.
    for (auto* f : {&csv_, &csv_nodes_, &csv_missatges_})
      if (*f) (*f)->tanca();
    errors_ << kNomPrograma << ": escombrat interromput pel senyal " << senyal
            << " despres de " << escrites << " de " << total
            << " execucions; les files escrites son senceres i "
               "--continua el repren\n";
    // Leaves executa without a summary or plots, which would cover just part of the sweep.
    throw interrupcio{senyal};
  }
}

int escombrat::executa() {
  // No output may be an input or another output, however it is spelt,
  // and nothing is written before that is known.
  std::vector<comu::fitxer_nomenat> entrades, sortides;
  for (const std::string& x : o_.xarxes) entrades.push_back({"XARXA.net", x});
  for (const auto& [nom, opcio] :
       {std::pair{&o_.csv, "--csv"}, std::pair{&o_.csv_nodes, "--csv-nodes"},
        std::pair{&o_.csv_missatges, "--csv-missatges"}})
    if (!nom->empty()) sortides.push_back({opcio, *nom});
  if (auto error = comu::comprova_diferents(entrades, sortides)) {
    falla(*error);
    return 1;
  }
  carrega_xarxes();
  fes_treballs();
  // Comes after the networks, whose number gives its size, and before the outputs, because
  // --continua adds the runs already done to it.
  recompte_.emplace(o_, xarxes_.size(), !o_.csv_missatges.empty());
  std::size_t fetes = 0;
  try {
    fetes = obre_sortides();
  } catch (const base::error_programa& e) {
    falla(e.what());
    return 1;
  }
  executa_treballs(fetes);
  // Closing can still report a failure after every write has succeeded, so its result counts
  // towards the status.
  for (auto* f : {&csv_, &csv_nodes_, &csv_missatges_})
    if (*f && !(*f)->tanca())
      falla("no s'ha pogut escriure el fitxer " + base::cita((*f)->nom()));
  const int g =
      acaba(o_, c_, xarxes_, *recompte_, true, sortida_, errors_);
  if (g == 1) estat_ = 1;
  // Status 3 from the plots is passed on only if nothing else failed; 1 takes precedence.
  if (g == 3 && estat_ == 0) estat_ = 3;
  return estat_;
}

}  // namespace

int escombra(const ordre& o, const context& c, std::ostream& sortida,
             std::ostream& errors) {
  escombrat e(o, c, sortida, errors);
  try {
    return e.executa();
  } catch (const interrupcio& i) {
    // A stop by signal 2 therefore ends with status 130.
    return 128 + i.senyal;
  }
}

// Joins the runs files of the shards into one, in the order of the undivided sweep, then makes the
// summary and plots from the rows. The inputs are all read and checked before the output is
// opened. The rows are copied as they were written, not formatted again.
int uneix(const ordre& o, const context& c, std::ostream& sortida,
          std::ostream& errors) {
  const std::string opcio = "--uneix";
  // Owns the text that the views in files point into. It is filled completely before the first
  // view is taken, since a growing vector may move its strings.
  std::vector<std::string> textos;
  std::vector<std::vector<registre_csv>> trossos;
  for (const std::string& nom : o.uneix) {
    auto text = llegeix_si_hi_es(nom, opcio);
    if (!text)
      throw error_arguments(opcio, base::cita(nom) + " no existeix");
    trossos.push_back(registres_de(nom, opcio, *text, kCapcaleraCsv));
    // The last whole record must end where the file does; anything after it is an unfinished row.
    if (trossos.back().back().fi != text->size())
      throw error_arguments(opcio, base::cita(nom) +
                                       " acaba amb una fila a mitges; "
                                       "acabeu-lo amb --continua");
    textos.push_back(std::move(*text));
  }
  // Dealt in turn, a later shard has as many runs as the first or one
  // fewer.
  for (std::size_t j = 1; j < trossos.size(); ++j)
    if (trossos[j].size() > trossos[j - 1].size() ||
        trossos[j].size() + 1 < trossos[0].size())
      throw error_arguments(
          opcio, base::cita(o.uneix[j]) + " té " +
                     std::to_string(trossos[j].size() - 1) +
                     " execucions i " + base::cita(o.uneix[0]) + " en té " +
                     std::to_string(trossos[0].size() - 1) +
                     "; s'esperaven els trossos sencers, en ordre (1/N, 2/N...)");
  struct fila_unida {
    fila_llegida f;
    std::string_view text;
  };
  std::vector<fila_unida> files;
  // Takes row k of each shard in turn before moving to row k + 1. Shards holding runs 0, 2, 4 and
  // 1, 3 come out as 0, 1, 2, 3, 4.
  for (std::size_t k = 1; k < trossos[0].size(); ++k)
    for (std::size_t j = 0; j < trossos.size(); ++j) {
      // A later shard may be one row shorter, so it has nothing to give in the last round.
      if (k >= trossos[j].size()) continue;
      auto f = llegeix_fila(trossos[j][k].camps);
      if (!f)
        throw error_arguments(opcio, base::cita(o.uneix[j]) + ": la fila " +
                                         std::to_string(k + 1) +
                                         " no és una fila de --csv");
      // The row's text runs from the end of the record before it to its own end, so it includes
      // its line ending.
      const std::uint64_t inici = trossos[j][k - 1].fi;
      files.push_back(
          {std::move(*f), std::string_view(textos[j]).substr(
                              inici, trossos[j][k].fi - inici)});
    }
  // The steps below need at least one row: the largest message count and the seed range have no
  // meaning without it.
  if (files.empty())
    throw error_arguments(opcio, "els trossos no tenen cap execució");

  // The joined sweep's networks, protocols and message counts in the order
  // their rows first name them.
  ordre u = o;
  u.protocols.clear();
  u.missatges.clear();
  std::vector<xarxa_carregada> xarxes;
  std::map<std::string, std::size_t> index_xarxa;
  std::uint64_t llavor_min = UINT64_MAX, llavor_max = 0;
  // Gives the position of x in the list, adding it at the end if it is new, so positions already
  // given out stay valid.
  auto index_de = [](std::vector<std::int32_t>& v, std::int32_t x) {
    const auto it = std::find(v.begin(), v.end(), x);
    if (it != v.end()) return static_cast<std::size_t>(it - v.begin());
    v.push_back(x);
    return v.size() - 1;
  };
  std::vector<treball> treballs;
  for (const fila_unida& f : files) {
    const auto& camps = f.f.camps;
    // emplace leaves an existing entry alone, so it->second is the right index whether the network
    // is new or not. The first row that names a network also supplies its file and sizes.
    auto [it, nova] = index_xarxa.emplace(camps[columna::xarxa], xarxes.size());
    if (nova) {
      xarxa_carregada x;
      x.ruta = camps[columna::xarxa];
      x.fitxer = camps[columna::fitxer];
      x.nodes = static_cast<std::int32_t>(
          comu::enter(camps[columna::nodes]).value_or(0));
      x.arestes = static_cast<std::size_t>(
          comu::enter(camps[columna::arestes]).value_or(0));
      xarxes.push_back(std::move(x));
    }
    const std::uint64_t llavor =
        comu::natural(camps[columna::llavor]).value_or(0);
    llavor_min = std::min(llavor_min, llavor);
    llavor_max = std::max(llavor_max, llavor);
    treballs.push_back(
        {it->second,
         index_de(u.protocols, static_cast<std::int32_t>(
                                   comu::enter(camps[columna::protocol])
                                       .value_or(0))),
         index_de(u.missatges, static_cast<std::int32_t>(f.f.resum.generats)),
         llavor});
  }
  posa_noms(xarxes);
  u.llavor = llavor_min;
  // The number of seeds from the lowest to the highest: seeds 7 to 9 give 3 repetitions.
  u.repeticions = static_cast<std::int64_t>(llavor_max - llavor_min) + 1;
  // Must wait until the lists of u are complete, since configuracio works with their final sizes.
  // Runs rows hold no data on single messages, hence the false.
  recompte r(u, xarxes.size(), false);
  crea_carpetes(o);
  escriptor_files csv(o.csv, "--csv", kCapcaleraCsv, std::nullopt);
  bool escrit = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    afegeix_execucio(r.agregats[configuracio(u, treballs[i])], files[i].f.resum,
                     files[i].f.segons);
    // After a failed write the remaining rows are not attempted, but their figures still enter the
    // totals.
    escrit = escrit && csv.escriu(files[i].text);
  }
  int estat = 0;
  // tanca stands first so that the file is closed even when a write has already failed.
  if (!csv.tanca() || !escrit) {
    errors << kNomPrograma << ": no s'ha pogut escriure el fitxer "
           << base::cita(o.csv) << '\n';
    estat = 1;
  }
  // The false leaves out the two load plots, because the rows joined here carry no figures per
  // node.
  const int g = acaba(u, c, xarxes, r, false, sortida, errors);
  if (g == 1) estat = 1;
  if (g == 3 && estat == 0) estat = 3;
  return estat;
}

}  // namespace experimenta
