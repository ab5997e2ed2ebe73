// visualitza_xarxa's results-file reader on arbitrary bytes. Byte 0 gives
// the node count (1..64), the rest is the file. Every input must either give
// one row per node, each node once and in range, or fail with one error line
// "r.txt, linia K: s'esperav..."; no other exception may escape. The same
// bytes handed out a few at a time must give the same rows or the same line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/error.h"
#include "fuzz/comu.h"
#include "llegir_fitxer/fitxers.h"
#include "tools/visualitza_xarxa_lib.h"

namespace {

namespace vx = visualitza_xarxa;

// Hands out its text `pas` bytes at a time.
class a_trossos : public llegir_fitxer::fitxer_entrada {
 public:
  a_trossos(std::string text, std::size_t pas)
      : text_(std::move(text)), pas_(pas) {}
  std::size_t llegeix(char* desti, std::size_t n) override {
    const std::size_t k = std::min({n, pas_, text_.size() - pos_});
    text_.copy(desti, k, pos_);
    pos_ += k;
    return k;
  }

 private:
  const std::string text_;
  const std::size_t pas_;
  std::size_t pos_ = 0;
};

struct lectura {
  std::vector<vx::fila_resultat> files;
  std::string error;
};

lectura llegeix(llegir_fitxer::fitxer_entrada& e, std::int32_t n) {
  lectura l;
  try {
    l.files = vx::llegeix_resultats("r.txt", e, n, "x.net");
  } catch (const base::error_programa& err) {
    l.error = err.what();
  }
  return l;
}

bool iguals(const lectura& a, const lectura& b) {
  if (a.error != b.error || a.files.size() != b.files.size()) return false;
  for (std::size_t i = 0; i < a.files.size(); ++i)
    if (a.files[i].id != b.files[i].id || a.files[i].linia != b.files[i].linia ||
        a.files[i].mis_intermediari != b.files[i].mis_intermediari)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dades,
                                      std::size_t mida) {
  if (mida < 1) return 0;
  const std::int32_t n = 1 + dades[0] % 64;
  const std::string text(reinterpret_cast<const char*>(dades) + 1, mida - 1);
  llegir_fitxer::entrada_text tot(text);
  const lectura l = llegeix(tot, n);
  if (l.error.empty()) {
    if (l.files.size() != static_cast<std::size_t>(n))
      fuzz::falla("rows for " + std::to_string(l.files.size()) + " of " +
                  std::to_string(n) + " nodes");
    for (std::size_t k = 0; k < l.files.size(); ++k)
      if (l.files[k].id != static_cast<std::int64_t>(k) + 1)
        fuzz::falla("node " + std::to_string(k + 1) + " not in its place");
  } else if (l.error.rfind("r.txt, linia ", 0) != 0 ||
             l.error.find("s'esperav") == std::string::npos ||
             l.error.find('\n') != std::string::npos) {
    fuzz::falla("not one error line: " + l.error);
  }
  a_trossos petit(text, 1 + mida % 7);
  if (!iguals(l, llegeix(petit, n)))
    fuzz::falla("a read by small blocks differs: " + l.error);
  return 0;
}
