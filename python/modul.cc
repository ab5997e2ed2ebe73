// The Python module trameliquorvand._trameliquorvand: networks (read with the
// program's reader, built from edges, generated as genera_xarxa does), one
// run of the run API, and experimenta's sweep. The package's __init__.py
// adds NetworkX and pandas on top. Runs are made on a thread of their own
// with the GIL released, while the calling thread asks Python every 50 ms
// for a pending signal: Ctrl-C stops the run (aturada) and is raised as
// KeyboardInterrupt once every agent has been joined.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/frases.h"
#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/xarxa.h"
#include "python/execucio.h"
#include "tools/experimenta/csv.h"
#include "tools/experimenta/xarxes.h"
#include "tools/genera_xarxa_lib.h"
#include "trameliquorvand/encaminament.h"

namespace py = pybind11;

namespace modul_python {
namespace {

namespace frases = base::frases;

// trameliquorvand.Error: a network, a file or a run that failed, with the
// program's one line.
class error_modul : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// trameliquorvand.Refusat (an Error): a run some message could never finish.
class error_refus : public error_modul {
 public:
  using error_modul::error_modul;
};

// Bounds the wait between two questions; each one takes the GIL for a moment while the run goes
// on.
constexpr std::chrono::milliseconds kIntervalSenyals{50};
constexpr unsigned kMaxFils = 4096;  // as experimenta's --fils

// The network as Python holds it. Runs and comparisons use only xn; mapatge is stored for the
// Python side and stays None until set there. Being a Python object, it may be copied or destroyed
// only with the GIL held, which is why the runs work on an xarxa_amb_nom and not on this type.
struct xarxa_py {
  xarxa_amb_nom xn;
  py::object mapatge = py::none();  // G's node -> 1..N, from NetworkX
};

// The path serves three times: as the name the runs and their error lines give, as the file to
// read, and as the row's fitxer. It is also the constructor seen from Python, so a reading failure
// surfaces there as Error.
xarxa_py llegeix(const std::filesystem::path& ruta) {
  const std::string nom = ruta.string();
  llegir_fitxer::sistema_disc disc(".");
  try {
    return {{nom, llegir_fitxer::llegeix_xarxa(disc, nom), nom}};
  } catch (const base::error_programa& e) {
    throw error_modul(base::visible(e.what()));
  }
}

// The edges checked with the reader's lines, then read back as the reader
// reads their file: each undirected edge once, in the order first named.
xarxa_py des_de_arestes(std::int64_t n, const py::iterable& arestes) {
  if (n < 1) throw error_modul(frases::nombre_de_nodes_petit(n));
  // The range is checked in 64 bits, before the cast: 4294967297 would otherwise wrap to a network
  // of 1 node.
  if (n > std::numeric_limits<std::int32_t>::max())
    throw error_modul(frases::no_cap_en_32_bits(std::to_string(n)));
  llegir_fitxer::xarxa x{static_cast<std::int32_t>(n), {}};
  for (const py::handle parell : arestes) {
    // Ends are also taken as 64-bit numbers, so one too large for 32 bits still reaches the range
    // check and gets its message instead of being cut short. The iterable is walked only once, so
    // a generator will do.
    const auto [u, v] = parell.cast<std::pair<std::int64_t, std::int64_t>>();
    for (const std::int64_t k : {u, v})
      if (k < 1 || k > n) throw error_modul(frases::node_fora_de_rang(n, k));
    x.arestes.push_back(
        {static_cast<std::int32_t>(u), static_cast<std::int32_t>(v)});
  }
  llegir_fitxer::sistema_memoria fitxers;
  const std::string nom = experimenta::kNomXarxaInterna;
  fitxers.posa(nom, llegir_fitxer::text_xarxa(x));
  try {
    // No file was read, so fitxer stays empty. The name is the same fixed one genera gives, so the
    // rows of several such networks cannot be told apart by xarxa.
    return {{nom, llegir_fitxer::llegeix_xarxa(fitxers, nom)}};
  } catch (const base::error_programa& e) {
    throw error_modul(base::visible(e.what()));
  }
}

// genera_xarxa FAMILIA NODES [PARAMETRE] --llavor S, its checks included.
xarxa_py genera(const std::string& familia, std::int64_t nodes,
                const py::object& parametre, std::uint64_t llavor) {
  // Rebuilds the tool's command line, so its own parser does the checking. Without a parameter, 10
  // nodes and seed 1 give FAMILIA, "10", "--llavor", "1"; a parameter goes through Python's str,
  // so 3 and "3" are the same.
  std::vector<std::string> args{familia, std::to_string(nodes)};
  if (!parametre.is_none()) args.push_back(py::str(parametre));
  args.push_back("--llavor");
  args.push_back(std::to_string(llavor));
  // The views point into args, so args must be complete by now: another push_back could move the
  // strings and leave the views dangling.
  const std::vector<std::string_view> vistes(args.begin(), args.end());
  try {
    const generador_xarxes::ordre o = generador_xarxes::analitza_arguments(vistes);
    return {{experimenta::kNomXarxaInterna, generador_xarxes::genera(o)}};
  } catch (const generador_xarxes::error_arguments& e) {
    throw error_modul(e.what());
  }
}

// Takes either a xarxa object or anything convertible to a path, which is read from disk at each
// call. The result is a copy, so a run without the GIL does not depend on an object that Python
// may change or release meanwhile.
xarxa_amb_nom xarxa_de(const py::handle& h) {
  if (py::isinstance<xarxa_py>(h)) return h.cast<const xarxa_py&>().xn;
  return llegeix(h.cast<std::filesystem::path>()).xn;
}

// Bad arguments raise ValueError, unlike Error and Refusat, which speak of a network or a run.
void comprova_protocol(std::int32_t protocol) {
  if (!trameliquorvand::protocol_de(protocol))
    throw py::value_error(frases::protocol_erroni(protocol, "1 o 2"));
}

// Zero is valid for both: one worker per processor, and no hop limit. A negative fils does not get
// here, since pybind11 refuses to convert it to an unsigned type.
void comprova_fils(unsigned fils, std::int64_t limit_salts) {
  if (fils > kMaxFils)
    throw py::value_error("fils: s'esperava un nombre de fils entre 0 i " +
                          std::to_string(kMaxFils));
  if (limit_salts < 0)
    throw py::value_error("limit_salts: s'esperava 0 o mes");
}

// Runs `feina` with the GIL released; Ctrl-C (any signal whose handler
// raises) stops it and is raised here.
void executa_amb_senyals(const std::function<void(trameliquorvand::aturada*)>& feina) {
  // The handle lives on this frame and the work holds a pointer to it; that holds because
  // executa_aturable joins its thread before it returns or throws.
  trameliquorvand::aturada a;
  bool interrompuda = false;
  {
    // From here to the end of the block this thread has no GIL, so feina must not touch Python
    // objects. The block's end takes it back, also when feina throws, before any Python exception
    // is raised.
    py::gil_scoped_release sense_gil;
    interrompuda = executa_aturable(
        [&] { feina(&a); }, a,
        [] {
          // The question is asked on the calling thread, which has just given up the GIL and needs
          // it to run handlers. Python runs them only on its main thread: elsewhere the answer is
          // 0 and the run goes on.
          py::gil_scoped_acquire amb_gil;
          // A raising handler leaves its exception set, raised below.
          return PyErr_CheckSignals() != 0;
        },
        kIntervalSenyals);
  }
  // Picks up the exception the handler left set, so no other Python call may come between. It is
  // raised even if the work managed to finish after the signal, and the result is then dropped.
  if (interrompuda) throw py::error_already_set();
}

template <typename T, typename F>
py::array_t<T> columna(std::size_t n, F valor) {
  // Makes a one-dimensional NumPy array whose element i is valor(i); zero elements give an empty
  // array. The unchecked view does no bounds tests, so the loop must stay within n.
  py::array_t<T> a(static_cast<py::ssize_t>(n));
  auto v = a.template mutable_unchecked<1>();
  for (std::size_t i = 0; i < n; ++i) v(static_cast<py::ssize_t>(i)) = valor(i);
  return a;
}

py::object opcional(const std::optional<double>& v) {
  // An absent figure becomes None, not 0 or NaN. Both branches are wrapped as py::object because
  // the conditional needs a single type.
  return v ? py::object(py::float_(*v)) : py::object(py::none());
}

// A sweep row as a dict whose keys are experimenta's runs CSV columns, in
// their order. The columns come from experimenta's header, so
// one it gains that is not named here fails the module's import.
using camp_fila = std::function<py::object(const fila_escombrat&)>;
const std::vector<std::pair<std::string, camp_fila>>& camps_fila() {
  // Built at the first call, which the module's initialisation makes, and never freed, so the
  // reference returned stays valid for the rest of the process.
  static const auto* camps = [] {
    const std::vector<std::pair<std::string, camp_fila>> coneguts = {
        {"xarxa", [](const fila_escombrat& f) { return py::object(py::str(f.xarxa)); }},
        {"nodes", [](const fila_escombrat& f) { return py::object(py::int_(f.nodes)); }},
        {"arestes", [](const fila_escombrat& f) { return py::object(py::int_(f.arestes)); }},
        {"protocol", [](const fila_escombrat& f) { return py::object(py::int_(f.protocol)); }},
        {"missatges", [](const fila_escombrat& f) { return py::object(py::int_(f.missatges)); }},
        {"llavor", [](const fila_escombrat& f) { return py::object(py::int_(f.llavor)); }},
        {"fils", [](const fila_escombrat& f) { return py::object(py::int_(f.fils)); }},
        {"estat", [](const fila_escombrat& f) { return py::object(py::str(f.estat)); }},
        {"lliurats", [](const fila_escombrat& f) { return py::object(py::int_(f.lliurats)); }},
        {"salts", [](const fila_escombrat& f) { return py::object(py::int_(f.salts)); }},
        {"distancia_maxima", [](const fila_escombrat& f) { return py::object(py::int_(f.distancia_maxima)); }},
        {"distancia_mitjana", [](const fila_escombrat& f) { return opcional(f.distancia_mitjana); }},
        {"segons", [](const fila_escombrat& f) { return py::object(py::float_(f.segons)); }},
        {"salts_per_segon", [](const fila_escombrat& f) { return opcional(f.salts_per_segon); }},
        {"motiu", [](const fila_escombrat& f) { return py::object(py::str(base::visible(f.motiu))); }},
        {"perduts", [](const fila_escombrat& f) { return py::object(py::int_(f.perduts)); }},
        {"taxa_lliurament", [](const fila_escombrat& f) { return opcional(f.taxa_lliurament); }},
        {"fitxer", [](const fila_escombrat& f) { return py::object(py::str(f.fitxer)); }},
        {"limit_salts", [](const fila_escombrat& f) { return py::object(py::int_(f.limit_salts)); }},
    };
    std::vector<std::string> noms;
    std::string_view capcalera = experimenta::kCapcaleraCsv;
    // Cuts the header at its commas: "a,b" yields "a", then "b". When no comma is left, substr
    // takes the rest and the view is emptied, which ends the loop.
    while (!capcalera.empty()) {
      const std::size_t coma = capcalera.find(',');
      noms.emplace_back(capcalera.substr(0, coma));
      capcalera = coma == std::string_view::npos ? std::string_view()
                                                 : capcalera.substr(coma + 1);
    }
    auto* r = new std::vector<std::pair<std::string, camp_fila>>;
    for (const std::string& nom : noms) {
      // The header decides both choice and order; a field known above but absent from the header
      // is just left out.
      const auto c = std::find_if(coneguts.begin(), coneguts.end(),
                                  [&](const auto& k) { return k.first == nom; });
      if (c == coneguts.end())
        throw std::logic_error("columna d'experimenta desconeguda: " + nom);
      r->push_back(*c);
    }
    return r;
  }();
  return *camps;
}

py::dict dict_fila(const fila_escombrat& f) {
  py::dict d;
  // A Python dict keeps insertion order, so the keys come out in the order of COLUMNES_EXECUCIONS.
  for (const auto& [nom, valor] : camps_fila()) d[py::str(nom)] = valor(f);
  return d;
}

py::dict simula(const py::handle& xarxa, std::int32_t protocol,
                std::int32_t missatges, std::uint64_t llavor, unsigned fils,
                std::int64_t limit_salts, bool salts) {
  // Conversion and checks need the GIL and come first; the run then uses only C++ values, and
  // Python objects are built again once it is over.
  const xarxa_amb_nom x = xarxa_de(xarxa);
  comprova_protocol(protocol);
  if (missatges < 0) throw py::value_error(frases::missatges_negatius(missatges));
  comprova_fils(fils, limit_salts);
  // Made only on request, and after the count is known not to be negative. Without it the run
  // keeps no routes and the result has no taula_missatges.
  std::optional<registre_missatges> registre;
  if (salts) registre.emplace(missatges);
  execucio e;
  // This body runs on the other thread. It writes e without a lock because e is read only after
  // that thread has been joined.
  executa_amb_senyals([&](trameliquorvand::aturada* a) {
    e = executa_una(x, protocol, missatges, llavor, fils, limit_salts, a,
                    registre ? &*registre : nullptr);
  });
  const trameliquorvand::resum_execucio& r = e.resum;
  using estat = trameliquorvand::resum_execucio::estat;
  // Only an ok run goes past these two lines, as the record's missatges requires. A sweep differs:
  // there a refused run is a row with its motiu.
  if (r.resultat == estat::error) throw error_modul(base::visible(r.motiu));
  if (r.resultat == estat::refusat) throw error_refus(base::visible(r.motiu));

  py::dict d =
      dict_fila(fila_de(x, protocol, missatges, llavor, fils, limit_salts, e));
  d["circulant"] = r.circulant;
  d["node_darrer"] = r.node_darrer;
  // The outcome's own mean, kept under another key because the row's distancia_mitjana is worked
  // out by fila_de as salts / lliurats.
  d["distancia_mitjana_informe"] = r.distancia_mitjana;
  // The nodes CSV's order: by node number.
  const std::vector<trameliquorvand::resum_execucio::fila> f =
      r.nodes_per_numero();
  // A dict of columns of equal length: position i in each of them belongs to the same node.
  py::dict nodes;
  nodes["node"] = columna<std::int32_t>(f.size(), [&](std::size_t i) { return f[i].id; });
  nodes["rang"] = columna<std::int32_t>(f.size(), [&](std::size_t i) { return f[i].rang; });
  nodes["mis_origen"] = columna<std::int64_t>(f.size(), [&](std::size_t i) { return f[i].mis_origen; });
  nodes["mis_intermediari"] = columna<std::int64_t>(f.size(), [&](std::size_t i) { return f[i].mis_intermediari; });
  nodes["mis_desti"] = columna<std::int64_t>(f.size(), [&](std::size_t i) { return f[i].mis_desti; });
  d["taula_nodes"] = nodes;
  if (registre) {
    std::vector<registre_missatges::missatge> ms;
    try {
      // A mismatch between hops and routes reaches Python as the module's Error, not as a generic
      // exception.
      ms = registre->missatges(r.rutes);
    } catch (const std::logic_error& err) {
      throw error_modul(err.what());
    }
    py::dict t;
    t["missatge"] = columna<std::int32_t>(ms.size(), [](std::size_t i) { return static_cast<std::int32_t>(i + 1); });
    t["origen"] = columna<std::int32_t>(ms.size(), [&](std::size_t i) { return ms[i].origen; });
    t["desti"] = columna<std::int32_t>(ms.size(), [&](std::size_t i) { return ms[i].desti; });
    py::list estats(ms.size());
    const py::str lliurat("lliurat"), perdut("perdut");
    // Looking at lliurat is enough, since missatges has already refused any message whose two
    // flags are equal. The two strings are made once and shared by all the entries.
    for (std::size_t i = 0; i < ms.size(); ++i)
      estats[i] = ms[i].lliurat ? lliurat : perdut;
    t["estat"] = estats;
    t["salts"] = columna<std::int64_t>(ms.size(), [&](std::size_t i) { return ms[i].salts; });
    d["taula_missatges"] = t;
  }
  return d;
}

py::list escombrat(const py::list& xarxes, std::vector<std::int32_t> protocols,
                   std::vector<std::int32_t> missatges, std::int64_t repeticions,
                   std::uint64_t llavor, unsigned fils, std::int64_t limit_salts) {
  std::vector<xarxa_amb_nom> xs;
  // Every path is read here, before the other arguments are checked and before any run, so one
  // unreadable file fails the whole sweep at the start.
  for (const py::handle h : xarxes) xs.push_back(xarxa_de(h));
  for (const std::int32_t p : protocols) comprova_protocol(p);
  for (const std::int32_t m : missatges)
    if (m < 0) throw py::value_error(frases::missatges_negatius(m));
  if (repeticions < 1)
    throw py::value_error("repeticions: s'esperava 1 o mes");
  // The limit is found by subtraction so that the test itself cannot overflow: with 3 repetitions
  // the highest seed accepted is 2^64 - 3, whose last run uses 2^64 - 1. It relies on repeticions
  // being at least 1, checked just before.
  if (llavor > std::numeric_limits<std::uint64_t>::max() -
                   static_cast<std::uint64_t>(repeticions - 1))
    throw py::value_error(
        "llavor: amb tantes repeticions, la llavor de l'ultima passaria de "
        "2^64 - 1");
  comprova_fils(fils, limit_salts);
  // Initialised by position, so the values must follow the order of the fields in ordre_escombrat.
  ordre_escombrat o{std::move(protocols), std::move(missatges), repeticions,
                    llavor, fils, limit_salts};
  std::vector<fila_escombrat> files;
  std::optional<std::string> error;
  executa_amb_senyals([&](trameliquorvand::aturada* a) {
    // Caught within the work so that a failed run becomes the module's Error once the GIL is back.
    // If a signal also asked to stop, its exception is raised first and this line is not reached.
    try {
      files = escombra(xs, o, a);
    } catch (const base::error_programa& e) {
      error = e.what();
    }
  });
  if (error) throw error_modul(*error);
  py::list r;
  // Reached only by a sweep nobody interrupted, so the partial rows of a stopped one are not
  // returned to Python. A sweep with an empty list gives an empty list.
  for (const fila_escombrat& f : files) r.append(dict_fila(f));
  return r;
}

}  // namespace
}  // namespace modul_python

PYBIND11_MODULE(_trameliquorvand, m) {
  using namespace modul_python;
  m.doc() = "trameliquorvand: networks, runs and sweeps (see the package)";
  // Static because the translator below captures nothing and uses them long after this function
  // has returned. Refusat has Error as its base, so a Python "except Error" catches both.
  static py::exception<error_modul> error(m, "Error", PyExc_Exception);
  static py::exception<error_refus> refus(m, "Refusat", error.ptr());
  // The derived type must be caught first, or each refusal would surface as a plain Error. An
  // exception of another type leaves this function again and falls to pybind11's other
  // translators.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const error_refus& e) {
      refus(e.what());
    } catch (const error_modul& e) {
      error(e.what());
    }
  });

  py::list columnes;
  // This is the first use of the table, so an unknown column throws here, during the import.
  for (const auto& [nom, valor] : camps_fila()) columnes.append(nom);
  m.attr("COLUMNES_EXECUCIONS") = columnes;

  py::class_<xarxa_py>(m, "xarxa", py::dynamic_attr())
      .def(py::init(&llegeix), py::arg("ruta"))
      .def_static("des_de_arestes", &des_de_arestes, py::arg("n"),
                  py::arg("arestes"))
      .def_static("genera", &genera, py::arg("familia"), py::arg("nodes"),
                  py::arg("parametre") = py::none(), py::arg("llavor") = 1)
      .def_property_readonly("nodes", [](const xarxa_py& x) { return x.xn.x.nodes; })
      .def_property_readonly("arestes",
                             [](const xarxa_py& x) {
                               // A new list at each access: changing it does not alter the
                               // network, and a loop should fetch it once.
                               py::list l;
                               for (const auto& a : x.xn.x.arestes)
                                 l.append(py::make_tuple(a.u, a.v));
                               return l;
                             })
      .def_property_readonly("nom", [](const xarxa_py& x) { return base::visible(x.xn.nom); })
      .def_readwrite("mapatge", &xarxa_py::mapatge)
      .def("text", [](const xarxa_py& x) { return llegir_fitxer::text_xarxa(x.xn.x); })
      .def("__eq__", [](const xarxa_py& a, const xarxa_py& b) {
             // Name, file and mapatge do not count, but the order of the edges does: the same
             // edges listed in another order compare unequal.
             return a.xn.x.nodes == b.xn.x.nodes && a.xn.x.arestes == b.xn.x.arestes;
           }, py::is_operator())
      .def("__repr__", [](const xarxa_py& x) {
        return "xarxa(nodes=" + std::to_string(x.xn.x.nodes) +
               ", arestes=" + std::to_string(x.xn.x.arestes.size()) + ")";
      });

  // The default of one worker is the setting whose runs can be repeated from their seed.
  m.def("_simula", &simula, py::arg("xarxa"), py::arg("protocol"),
        py::arg("missatges"), py::arg("llavor"), py::arg("fils") = 1,
        py::arg("limit_salts") = 0, py::arg("salts") = false);
  m.def("_escombrat", &escombrat, py::arg("xarxes"), py::arg("protocols"),
        py::arg("missatges"), py::arg("repeticions"), py::arg("llavor") = 1,
        py::arg("fils") = 1, py::arg("limit_salts") = 0);
}
