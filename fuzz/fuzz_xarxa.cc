// The network file reader on arbitrary bytes, driven directly. Every input
// must either load or fail with the reader's one error line,
// "x.net, linia K: s'esperava ..."; no other exception may escape.
//
// The reader is generic in its matrix, so it runs here twice: with a sparse
// matrix of our own, which makes any node count cheap, and, for headers of at
// most kMaxDensa nodes, with the program's adjacency lists; both must then
// hold the same edges, each list ascending. A loaded matrix must be symmetric and
// inside 1..N, and the echo must show one line per edge stored. A third
// read hands the file out a few bytes per block, so every look ahead and
// refill of the reader's buffer meets a block's end; it must give the same
// count and echo, or the same error line.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "fuzz/comu.h"
#include "llegir_fitxer/llegir_fitxer.h"
#include "trameliquorvand/matriu.h"

namespace {

// The program's lists cost 8 bytes a node before any edge: headers up to
// here are loaded into them too.
constexpr std::int32_t kMaxDensa = 1 << 20;

struct dispersa {
  std::int32_t n = 0;
  std::set<std::pair<std::int32_t, std::int32_t>> uns;
};

dispersa* posa_dispersa(dispersa* m, std::int32_t fila, std::int32_t columna,
                        std::int32_t v) {
  if (m == nullptr) throw std::out_of_range("no hi ha matriu");
  if (columna < 1 || columna > m->n) throw std::out_of_range("columna");
  if (fila < 1 || fila > m->n) throw std::out_of_range("fila");
  if (v == 1)
    m->uns.insert({fila, columna});
  else
    m->uns.erase({fila, columna});
  return m;
}

void comprova_error(const base::error_programa& e) {
  const std::string s = e.what();
  if (s.rfind("x.net, linia ", 0) != 0 ||
      s.find(": s'esperav") == std::string::npos)
    fuzz::falla("reader error not in its form: " + s);
  if (s.find('\n') != std::string::npos)
    fuzz::falla("reader error spans lines: " + s);
}

llegir_fitxer::ruta ruta_xnet() {
  llegir_fitxer::ruta r;
  const std::string nom = "x.net";
  std::copy(nom.begin(), nom.end(), r.text.begin());
  return r;
}

// The files of a sistema_memoria, handed out 1 to 7 bytes per read.
class fitxers_a_trossos : public llegir_fitxer::sistema_memoria {
 public:
  llegir_fitxer::obertura obre(const std::string& nom) override {
    llegir_fitxer::obertura o = sistema_memoria::obre(nom);
    if (o.fitxer) o.fitxer = std::make_unique<a_trossos>(std::move(o.fitxer));
    return o;
  }

 private:
  class a_trossos : public llegir_fitxer::fitxer_entrada {
   public:
    explicit a_trossos(std::unique_ptr<llegir_fitxer::fitxer_entrada> f)
        : f_(std::move(f)) {}
    std::size_t llegeix(char* desti, std::size_t n) override {
      mida_ = mida_ % 7 + 1;
      return f_->llegeix(desti, std::min(n, mida_));
    }

   private:
    std::unique_ptr<llegir_fitxer::fitxer_entrada> f_;
    std::size_t mida_ = 0;
  };
};

// Reads with the sparse matrix. Returns the node count, 0 after an error,
// whose line goes to `error` when given.
std::int32_t llegeix_dispersa(llegir_fitxer::sistema_memoria& fitxers,
                              dispersa& m, std::string& eco,
                              std::string* error = nullptr) {
  std::ostringstream out;
  llegir_fitxer::llegir_fitxer<dispersa*, posa_dispersa> lector(fitxers, out);
  const llegir_fitxer::ruta r = ruta_xnet();
  try {
    m.n = lector.llegir_num_nodes(r);
    dispersa* h = &m;
    const std::int32_t n = lector.llegir(h, r);
    if (n != m.n) fuzz::falla("the two reads of the header disagree");
    eco = std::move(out).str();
    return n;
  } catch (const base::error_programa& e) {
    comprova_error(e);
    if (error != nullptr) *error = e.what();
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dades,
                                      std::size_t mida) {
  const std::string text(reinterpret_cast<const char*>(dades), mida);
  llegir_fitxer::sistema_memoria fitxers;
  fitxers.posa("x.net", text);

  dispersa m;
  std::string eco, error;
  const std::int32_t n = llegeix_dispersa(fitxers, m, eco, &error);
  {
    fitxers_a_trossos trossos;
    trossos.posa("x.net", text);
    dispersa m2;
    std::string eco2, error2;
    const std::int32_t n2 = llegeix_dispersa(trossos, m2, eco2, &error2);
    if (n2 != n || eco2 != eco || error2 != error || m2.uns != m.uns)
      fuzz::falla("a read in small blocks differs from a whole read: " +
                  error + " / " + error2);
  }
  if (n == 0) return 0;
  for (auto [f, c] : m.uns) {
    if (f < 1 || f > n || c < 1 || c > n) fuzz::falla("edge outside 1..N");
    if (m.uns.count({c, f}) == 0) fuzz::falla("matrix not symmetric");
  }
  // Each edge line echoes "<a> amb <b>"; they store at most two 1s each.
  if (m.uns.size() > 2 * trameliquorvand::prova::compta(eco, " amb "))
    fuzz::falla("more 1s stored than edge lines echoed");

  if (n > kMaxDensa) return 0;
  std::ostringstream out;
  llegir_fitxer::llegir_fitxer<trameliquorvand::ptt, trameliquorvand::set_mat>
      lector(fitxers, out);
  const llegir_fitxer::ruta r = ruta_xnet();
  auto densa = std::make_unique<trameliquorvand::tt>(n);
  // As the program loads it: a new matrix needs no zero fill.
  lector.llegir_num_nodes(r);
  trameliquorvand::ptt h = densa.get();
  try {
    lector.llegir(h, r);
    densa->tanca();
  } catch (const base::error_programa& e) {
    fuzz::falla(std::string("the program's matrix fails where a sparse one "
                            "loads: ") +
                e.what());
  }
  if (std::move(out).str() != eco) fuzz::falla("the two reads echo differently");
  // Row by row, the program's lists against the sparse matrix's 1s (the set
  // is ordered by row, then column): O(N + E), so headers of any size the
  // lists can hold are compared.
  auto u = m.uns.begin();
  for (std::int32_t f = 1; f <= n; ++f) {
    const auto veins = densa->veins(f);
    for (std::size_t k = 0; k < veins.size(); ++k, ++u) {
      if (k > 0 && veins[k] <= veins[k - 1])
        fuzz::falla("row " + std::to_string(f) + " not ascending");
      if (u == m.uns.end() || *u != std::pair{f, veins[k]})
        fuzz::falla("the program's matrix differs from the sparse one in row " +
                    std::to_string(f));
      if ((*densa)(f, veins[k]) != 1) fuzz::falla("an element misread");
    }
    if (u != m.uns.end() && u->first == f)
      fuzz::falla("the program's matrix lacks a 1 of row " + std::to_string(f));
    if (static_cast<std::size_t>(densa->uns(f)) != veins.size())
      fuzz::falla("row count out of step");
  }
  if (densa->total_uns() != static_cast<std::int64_t>(m.uns.size()))
    fuzz::falla("the program's matrix holds another number of 1s");
  return 0;
}
