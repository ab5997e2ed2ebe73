// Whole runs on arbitrary small networks. The first byte of the input gives
// the message count (0..kMaxMissatges), the second the protocol (by its
// lowest bit), the third the seed; the rest is the network file. Inputs
// whose header names more than kMaxNodes nodes are skipped (the header is
// parsed with the reader's own function, which is cheap), so each run takes
// milliseconds.
//
// Every run must end in exit 0 with a silent stderr or exit 1 with one error
// line; and a run that got as far as drawing its messages is checked in full
// by comprovacio::comprova (deliveries, counters, table and file, and that
// it was refused exactly when some message could never be delivered). The
// network for that check is taken from the reader's echo of the file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/comu.h"
#include "llegir_fitxer/llegir_fitxer.h"

namespace {

constexpr std::int32_t kMaxNodes = 32;
constexpr int kMaxMissatges = 24;

// The node count the header names, or nothing when the header is wrong.
std::optional<std::int32_t> nodes_de(const std::string& xarxa) {
  llegir_fitxer::cursor_text c(xarxa);
  std::ostringstream eco;
  try {
    return llegir_fitxer::llegeix_capcalera(c, "x.net", eco);
  } catch (const base::error_programa&) {
    return std::nullopt;
  }
}

std::optional<std::int64_t> enter11(const std::string& s) {
  if (s.size() != 11) return std::nullopt;
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return std::nullopt;
  bool neg = s[i] == '-';
  if (neg) ++i;
  if (i == s.size()) return std::nullopt;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return neg ? -v : v;
}

// The network as the reader echoed it: the edge lines "a amb b".
comprovacio::xarxa de_l_eco(const std::string& sortida, std::int32_t n) {
  comprovacio::xarxa x;
  x.nodes = n;
  std::istringstream in(sortida);
  std::string l;
  while (std::getline(in, l)) {
    if (l == "LA MATRIU DE ADJACENCIA ES:") break;
    if (l.size() != 27 || l.substr(11, 5) != " amb ") continue;
    auto a = enter11(l.substr(0, 11)), b = enter11(l.substr(16));
    if (!a || !b) fuzz::falla("malformed echo line: " + l);
    x.arestes.push_back(
        {static_cast<std::int32_t>(*a), static_cast<std::int32_t>(*b)});
  }
  return x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dades,
                                      std::size_t mida) {
  if (mida < 3) return 0;
  const int missatges = dades[0] % (kMaxMissatges + 1);
  const int protocol = 1 + (dades[1] & 1);
  const std::uint64_t llavor = dades[2];
  const std::string xarxa(reinterpret_cast<const char*>(dades) + 3, mida - 3);
  const auto n = nodes_de(xarxa);
  if (n && *n > kMaxNodes) return -1;  // not kept in the corpus
  const std::string entrada = std::to_string(missatges) + "\n" +
                              std::to_string(protocol) + "\nx.net\na\nb\n";
  const comprovacio::execucio r = fuzz::executa(entrada, xarxa, llavor);
  fuzz::comprova_final(r);
  if (r.sortida.find("GENERADOR DE MISSATGES") == std::string::npos) {
    if (r.estat == 0) fuzz::falla("exit 0 without drawing the messages");
    return 0;
  }
  if (!n) fuzz::falla("a run loaded a network whose header is wrong");
  if (auto e = comprovacio::comprova(de_l_eco(r.sortida, *n), missatges,
                                     protocol, r))
    fuzz::falla("invariant violated: " + *e);
  return 0;
}
