/*
 * Makes runs for a caller that may be Python, without touching Python itself. executa_una writes a
 * network out as text, hands it to simula through a file system in memory and times the call;
 * escombra expands its lists into a flat series of such runs, makes them in batches and has
 * fila_de turn each outcome into a row. registre_missatges gathers hops while a run goes on and is
 * asked for its result afterwards, with that run's routes. executa_aturable moves work to a second
 * thread, and the stop handle it sets has to be the one the work passes to its runs.
 */
#include "python/execucio.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <stdexcept>
#include <thread>

#include "base/error.h"
#include "llegir_fitxer/fitxers.h"

namespace modul_python {

using trameliquorvand::resum_execucio;

execucio executa_una(const xarxa_amb_nom& x, std::int32_t protocol,
                     std::int32_t missatges, std::uint64_t llavor,
                     unsigned fils, std::int64_t limit_salts,
                     trameliquorvand::aturada* atura,
                     trameliquorvand::registre_salts* salts) {
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa(x.nom, llegir_fitxer::text_xarxa(x.x));
  trameliquorvand::parametres_simulacio p{.fitxers = fitxers, .xarxa = x.nom};
  p.protocol = protocol;
  p.num_missatges = missatges;
  p.llavor = llavor;
  p.limit_salts = limit_salts;
  p.executor = trameliquorvand::tipus_executor::piscina;
  p.treballadors = fils;
  p.salts = salts;
  // A recorder needs every message's route: a lost one's destination is
  // not in its hops.
  p.guarda_rutes = salts != nullptr;
  p.atura = atura;
  execucio e;
  // The clock is monotonic, so a change of the system time cannot distort the figure; writing the
  // network's text is already done and is not counted.
  const auto inici = std::chrono::steady_clock::now();
  e.resum = trameliquorvand::simula(p);
  e.segons =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inici)
          .count();
  return e;
}

// A negative count gives an empty record; cast directly to size_t, -1 would ask for an enormous
// vector.
registre_missatges::registre_missatges(std::int32_t missatges)
    : missatges_(static_cast<std::size_t>(std::max(missatges, 0))) {}

void registre_missatges::salt(const trameliquorvand::salt_registrat& s) {
  base::bloqueig l(mutex_);
  missatge& m = missatges_.at(static_cast<std::size_t>(s.missatge - 1));
  // Nodes count from 1, so 0 means no hop seen yet, and a message's first hop must arrive before
  // its others. Hops from 4, from 5 and a delivery at 6 leave origen 4, desti 6 and salts 2: the
  // closing event is not a hand-off.
  if (m.origen == 0) m.origen = s.de;
  if (s.lliurat) {
    m.lliurat = true;
    m.desti = s.de;
  } else if (s.perdut) {
    m.perdut = true;
  } else {
    ++m.salts;
  }
}

std::vector<registre_missatges::missatge> registre_missatges::missatges(
    const std::vector<trameliquorvand::resum_execucio::ruta>& rutes) const {
  base::bloqueig l(mutex_);
  std::vector<missatge> r = missatges_;
  if (rutes.size() != r.size())
    throw std::logic_error(
        "els salts registrats no coincideixen amb els missatges generats");
  for (std::size_t k = 0; k < r.size(); ++k) {
    // Works on the copy, so the record keeps its own figures and can be asked again. Equal flags
    // mean a message that never ended, or ended both ways.
    missatge& m = r[k];
    if (m.origen != rutes[k].origen ||
        (m.lliurat && m.desti != rutes[k].desti) || m.lliurat == m.perdut)
      throw std::logic_error(
          "els salts registrats no coincideixen amb els missatges generats");
    m.desti = rutes[k].desti;
  }
  return r;
}

fila_escombrat fila_de(const xarxa_amb_nom& x, std::int32_t protocol,
                       std::int32_t missatges, std::uint64_t llavor,
                       unsigned fils, std::int64_t limit_salts,
                       const execucio& e) {
  const resum_execucio& r = e.resum;
  // Any other state is written as "refusat", so an error has to be handled before this call, as
  // escombra does.
  const bool ok = r.resultat == resum_execucio::estat::ok;
  fila_escombrat f;
  f.xarxa = x.nom;
  f.nodes = x.x.nodes;
  f.arestes = static_cast<std::int64_t>(x.x.arestes.size());
  f.protocol = protocol;
  f.missatges = missatges;
  f.llavor = llavor;
  f.fils = fils;
  f.estat = ok ? "ok" : "refusat";
  f.lliurats = r.lliurats;
  f.salts = r.salts;
  f.distancia_maxima = r.distancia_maxima;
  // Without deliveries the mean stays empty instead of dividing by zero; 30 hops over 12
  // deliveries give 2.5.
  if (ok && r.lliurats > 0)
    f.distancia_mitjana =
        static_cast<double>(r.salts) / static_cast<double>(r.lliurats);
  f.segons = e.segons;
  if (ok && e.segons > 0)
    f.salts_per_segon = static_cast<double>(r.salts) / e.segons;
  if (!ok) f.motiu = r.motiu;
  f.perduts = r.perduts;
  if (ok && r.generats > 0)
    f.taxa_lliurament =
        static_cast<double>(r.lliurats) / static_cast<double>(r.generats);
  f.fitxer = x.fitxer;
  f.limit_salts = limit_salts;
  return f;
}

std::vector<fila_escombrat> escombra(const std::vector<xarxa_amb_nom>& xarxes,
                                     const ordre_escombrat& o,
                                     trameliquorvand::aturada* atura) {
  struct treball {
    std::size_t xarxa;
    std::int32_t protocol;
    std::int32_t missatges;
    std::uint64_t llavor;
  };
  std::vector<treball> treballs;
  for (std::size_t x = 0; x < xarxes.size(); ++x)
    for (const std::int32_t protocol : o.protocols)
      for (const std::int32_t missatges : o.missatges)
        for (std::int64_t k = 0; k < o.repeticions; ++k)
          treballs.push_back(
              {x, protocol, missatges, o.llavor + static_cast<std::uint64_t>(k)});
  // As experimenta: runs of one worker side by side, one per processor;
  // others one at a time, since each uses every worker it is given.
  const std::size_t amplada =
      o.fils == 1 ? std::max(1u, std::thread::hardware_concurrency()) : 1;
  std::vector<fila_escombrat> files;
  files.reserve(treballs.size());
  // With a width of 8, 20 runs go in batches of 8, 8 and 4, and each batch is joined before the
  // next starts.
  for (std::size_t inici = 0; inici < treballs.size(); inici += amplada) {
    if (atura != nullptr && atura->demanada()) break;
    const std::size_t n = std::min(amplada, treballs.size() - inici);
    std::vector<execucio> fetes(n);
    // Each thread writes only its own element of fetes, sized beforehand, so no lock is needed.
    auto fes = [&](std::size_t i) {
      const treball& t = treballs[inici + i];
      fetes[i] = executa_una(xarxes[t.xarxa], t.protocol, t.missatges,
                             t.llavor, o.fils, o.limit_salts, atura);
    };
    if (n == 1) {
      fes(0);
    } else {
      std::vector<std::thread> fils;
      for (std::size_t i = 0; i < n; ++i) fils.emplace_back(fes, i);
      for (std::thread& f : fils) f.join();
    }
    // Stopped runs come back as errors and would throw below, so a stop drops the whole batch,
    // finished runs included.
    if (atura != nullptr && atura->demanada()) break;
    for (std::size_t i = 0; i < n; ++i) {
      const treball& t = treballs[inici + i];
      const xarxa_amb_nom& x = xarxes[t.xarxa];
      if (fetes[i].resum.resultat == resum_execucio::estat::error)
        throw base::error_programa(base::visible(x.nom) + ": " +
                                   base::visible(fetes[i].resum.motiu));
      files.push_back(
          fila_de(x, t.protocol, t.missatges, t.llavor, o.fils, o.limit_salts,
                  fetes[i]));
    }
  }
  return files;
}

bool executa_aturable(const std::function<void()>& feina,
                      trameliquorvand::aturada& atura,
                      const std::function<bool()>& interromput,
                      std::chrono::milliseconds interval) {
  // Guards `acabada` and `error`, written by the worker once, at its end.
  struct final_feina {
    base::mutex mutex;
    std::condition_variable cv;
    bool acabada GUARDED_BY(mutex) = false;
    std::exception_ptr error GUARDED_BY(mutex);
  } f;
  std::thread fil([&] {
    std::exception_ptr error;
    try {
      feina();
    } catch (...) {
      // An exception leaving a thread's function would end the process, so it is carried to the
      // caller.
      error = std::current_exception();
    }
    base::bloqueig l(f.mutex);
    f.acabada = true;
    f.error = error;
    f.cv.notify_all();
  });
  bool interrompuda = false;
  std::exception_ptr error;
  while (true) {
    {
      base::bloqueig l(f.mutex);
      if (l.espera_durant(f.cv, interval,
                          [&f]() REQUIRES(f.mutex) { return f.acabada; })) {
        error = f.error;
        break;
      }
    }
    // Asked without the lock: the question may take its time (Python runs
    // its signal handlers there).
    if (!interrompuda && interromput()) {
      interrompuda = true;
      atura.atura();
    }
  }
  // The thread uses this frame's variables, so it is joined before they go, also when an error is
  // about to be rethrown. An error takes precedence over the returned value.
  fil.join();
  if (error) std::rethrow_exception(error);
  return interrompuda;
}

}  // namespace modul_python
