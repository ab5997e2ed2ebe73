/*
 * Loads or generates the networks, names them, answers shortest-path queries on them and rewrites
 * error lines. An empty `fitxer` marks a generated network, which carries its own text and edges;
 * otherwise only the path and the counts are held, and camins_minims reads the file again.
 * posa_noms needs the complete list at once, since a name depends on all the others. Node numbers
 * start at 1 throughout, which shapes the indexing of the adjacency arrays.
 */
#include "tools/experimenta/xarxes.h"

#include <filesystem>
#include <map>
#include <set>

#include "base/error.h"
#include "base/frases.h"
#include "llegir_fitxer/fitxers.h"
#include "llegir_fitxer/xarxa.h"
#include "tools/experimenta/arguments.h"
#include "tools/genera_xarxa_lib.h"
#include "tools/visualitza_xarxa_lib.h"

namespace experimenta {

xarxa_carregada carrega_xarxa(const std::string& ruta) {
  xarxa_carregada x;
  x.ruta = ruta;
  // The program's own reader checks the file a block at a time, so a file
  // of gigabytes of junk fails at its first wrong line. Nothing of it is
  // kept: each run reads it again the same way.
  if (ruta.find('\0') != std::string::npos)
    throw base::error_programa(base::frases::nom_amb_nul(ruta));
  llegir_fitxer::sistema_disc disc(".");
  const llegir_fitxer::xarxa v = llegir_fitxer::llegeix_xarxa(disc, ruta);
  // Setting `fitxer` is what makes posa_noms take the stem of the path and camins_minims go back
  // to the disk.
  x.fitxer = ruta;
  x.nodes = v.nodes;
  // The edges in `v` are dropped on return; only their number stays.
  x.arestes = v.arestes.size();
  return x;
}

xarxa_carregada genera_xarxa(const std::string& familia, std::int32_t nodes,
                             const std::optional<std::string>& parametre,
                             std::uint64_t llavor) {
  generador_xarxes::ordre g;
  g.familia = familia;
  g.nodes = nodes;
  g.parametre = parametre;
  g.llavor = llavor;
  xarxa_carregada x;
  x.ruta = familia + "-" + std::to_string(nodes) +
           (parametre ? "-" + *parametre : "");
  llegir_fitxer::xarxa v;
  try {
    v = generador_xarxes::genera(g);
  } catch (const generador_xarxes::error_arguments& e) {
    // The generator has its own error_arguments type; it is turned into this tool's, with the
    // option and the network's name added.
    throw experimenta::error_arguments("--genera",
                                       base::visible(x.ruta) + ": " + e.what());
  }
  // The text and the edge count must be taken before the edges are moved out of `v` below.
  x.contingut = llegir_fitxer::text_xarxa(v);
  x.nodes = v.nodes;
  x.arestes = v.arestes.size();
  x.llista_arestes = std::move(v.arestes);
  return x;
}

// Per-run file stems: the network's file name without its extension; a
// stem already taken gets the first "_2", "_3"... that is no network's
// stem, so that `a` and `a` beside a real `a_2` give a, a_3 and a_2.
void posa_noms(std::vector<xarxa_carregada>& xarxes) {
  std::vector<std::string> base_noms;
  for (const xarxa_carregada& x : xarxes) {
    // A generated name is used whole, since stem() would take a decimal parameter for an
    // extension: "barabasi-1000-0.5" would become "barabasi-1000-0".
    std::string nom = x.fitxer.empty()
                          ? x.ruta
                          : std::filesystem::path(x.ruta).stem().string();
    if (nom.empty()) nom = "xarxa";
    for (char& c : nom)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/')
        c = '_';
    base_noms.push_back(std::move(nom));
  }
  // All stems are gathered before any name is given, so a suffixed name can avoid a stem that
  // comes later in the list.
  const std::set<std::string> tots(base_noms.begin(), base_noms.end());
  std::set<std::string> donats;
  for (std::size_t i = 0; i < xarxes.size(); ++i) {
    std::string nom = base_noms[i];
    for (int k = 2; donats.count(nom) != 0; ++k) {
      nom = base_noms[i] + "_" + std::to_string(k);
      // The plain stem is already in `donats`, or the loop would not have started, so going back
      // to it forces another turn with the next k.
      if (tots.count(nom) != 0) nom = base_noms[i];  // another's stem: skip
    }
    donats.insert(nom);
    xarxes[i].nom = std::move(nom);
  }
}

// Builds the adjacency lists in two passes over the edges: one counts each node's neighbours, the
// other puts them in place.
camins_minims::camins_minims(const xarxa_carregada& x) : nodes_(x.nodes) {
  // A file's edges are read again from it, as its runs read it.
  std::vector<llegir_fitxer::aresta> del_fitxer;
  if (!x.fitxer.empty()) {
    llegir_fitxer::sistema_disc disc(".");
    llegir_fitxer::xarxa v = llegir_fitxer::llegeix_xarxa(disc, x.fitxer);
    // The arrays are sized by the node count seen at loading, so a file that now declares another
    // count is refused before its edges are used as indices.
    if (v.nodes != x.nodes)
      throw base::error_programa(
          base::frases::fitxer_canviat(x.fitxer, x.nodes, v.nodes));
    del_fitxer = std::move(v.arestes);
  }
  const std::vector<llegir_fitxer::aresta>& arestes =
      x.fitxer.empty() ? x.llista_arestes : del_fitxer;
  inici_.assign(static_cast<std::size_t>(nodes_) + 1, 0);
  // Node u is counted at index u, so that after the running sum inici_[u] is where its list ends
  // and inici_[u-1] where it starts. Edges 1-2 and 2-3 give 0,1,2,1 and then 0,1,3,4. A self-loop
  // is counted once, and the filling pass must do the same.
  for (const auto& a : arestes) {
    ++inici_[static_cast<std::size_t>(a.u)];
    if (a.u != a.v) ++inici_[static_cast<std::size_t>(a.v)];
  }
  for (std::size_t i = 1; i < inici_.size(); ++i) inici_[i] += inici_[i - 1];
  veins_.resize(static_cast<std::size_t>(inici_.back()));
  // Write cursors, one per node, kept apart so that inici_ still holds the bounds once the lists
  // are filled.
  std::vector<std::int64_t> pos(inici_.begin(), inici_.end() - 1);
  for (const auto& a : arestes) {
    veins_[static_cast<std::size_t>(pos[static_cast<std::size_t>(a.u - 1)]++)] =
        a.v;
    if (a.u != a.v)
      veins_[static_cast<std::size_t>(
          pos[static_cast<std::size_t>(a.v - 1)]++)] = a.u;
  }
}

// Searches from the destination: edges have no direction, so one search gives the distance from
// every origin and later calls with the same `desti` are a lookup.
std::int32_t camins_minims::distancia(std::int32_t origen, std::int32_t desti) {
  auto it = per_desti_.find(desti);
  if (it == per_desti_.end()) {
    // About 256 MB of distances at most.
    constexpr std::size_t kMaxGuardades = std::size_t{64} << 20;
    // Forgetting happens before the new search is stored, so the entry returned below is never the
    // one erased. A network larger than the whole budget still works, with one destination kept at
    // a time.
    if (guardades_ + static_cast<std::size_t>(nodes_) > kMaxGuardades) {
      per_desti_.clear();
      guardades_ = 0;
    }
    std::vector<std::int32_t> d(static_cast<std::size_t>(nodes_) + 1, -1);
    // A queue that is never popped: the index advances while nodes are appended, and each node
    // enters at most once because its distance is set as it is added. On the path 1-2-3 with desti
    // 3, `d` ends as -1,2,1,0, its slot 0 unused.
    std::vector<std::int32_t> cua{desti};
    d[static_cast<std::size_t>(desti)] = 0;
    for (std::size_t i = 0; i < cua.size(); ++i) {
      const std::int32_t u = cua[i];
      const auto ui = static_cast<std::size_t>(u);
      for (std::int64_t k = inici_[ui - 1]; k < inici_[ui]; ++k) {
        const std::int32_t v = veins_[static_cast<std::size_t>(k)];
        if (d[static_cast<std::size_t>(v)] < 0) {
          d[static_cast<std::size_t>(v)] = d[ui] + 1;
          cua.push_back(v);
        }
      }
    }
    guardades_ += d.size();
    it = per_desti_.emplace(desti, std::move(d)).first;
  }
  return it->second[static_cast<std::size_t>(origen)];
}

// Handles two forms of the internal name: quoted anywhere in the line, and bare at its start when
// a comma follows, as in "xarxa.net,3".
std::string amb_ruta(const std::string& motiu, const std::string& ruta) {
  const std::string interna = kNomXarxaInterna;
  std::string r = motiu;
  const std::string citada = base::cita(interna);
  for (std::size_t p = r.find(citada); p != std::string::npos;
       p = r.find(citada, p)) {
    const std::string nova = base::cita(ruta);
    r.replace(p, citada.size(), nova);
    // Skips past the inserted path; if the user's file is itself called xarxa.net, searching from
    // `p` again would find it for ever.
    p += nova.size();
  }
  if (r.compare(0, interna.size() + 1, interna + ",") == 0)
    r.replace(0, interna.size(), base::visible(ruta));
  return r;
}

}  // namespace experimenta
