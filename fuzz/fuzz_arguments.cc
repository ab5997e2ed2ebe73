// experimenta's argument parser on arbitrary command lines: the bytes split
// at NUL into arguments. Every input must parse into an order that keeps the
// parser's promises (lists non-empty and free of repeats, a network or a
// generated family, at most kMaxExecucions runs, the last seed in 64 bits;
// --uneix with its --csv and no network) or fail with error_arguments whose
// text names an argument; no other exception may escape.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/comu.h"
#include "tools/experimenta/arguments.h"

namespace {

template <typename T>
bool sense_repetits(const std::vector<T>& v) {
  return !v.empty() && std::set<T>(v.begin(), v.end()).size() == v.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dades,
                                      std::size_t mida) {
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < mida; ++i) {
    if (dades[i] == 0)
      arguments.emplace_back();
    else
      arguments.back() += static_cast<char>(dades[i]);
  }
  try {
    const experimenta::ordre o = experimenta::analitza_arguments(arguments);
    if (o.ajuda) return 0;
    if (!sense_repetits(o.protocols) || !sense_repetits(o.missatges))
      fuzz::falla("an empty list or a repeat was accepted");
    // --uneix joins the shards' files into --csv and runs nothing.
    if (!o.uneix.empty()) {
      if (o.csv.empty() || !o.xarxes.empty() || !o.generades.empty())
        fuzz::falla("--uneix without its --csv, or with networks");
      return 0;
    }
    if (o.xarxes.empty() && o.generades.empty())
      fuzz::falla("a sweep without a network was accepted");
    double xarxes = static_cast<double>(o.xarxes.size());
    for (const auto& g : o.generades) {
      if (!sense_repetits(g.nodes)) fuzz::falla("--genera without sizes");
      xarxes += static_cast<double>(g.nodes.size());
    }
    if (o.continua && o.csv.empty()) fuzz::falla("--continua without --csv");
    const double execucions = xarxes *
                              static_cast<double>(o.protocols.size()) *
                              static_cast<double>(o.missatges.size()) *
                              static_cast<double>(o.repeticions);
    if (o.repeticions < 1 ||
        execucions > static_cast<double>(experimenta::kMaxExecucions))
      fuzz::falla("a sweep of " + std::to_string(execucions) + " runs");
    if (o.llavor + static_cast<std::uint64_t>(o.repeticions - 1) < o.llavor)
      fuzz::falla("the last seed overflows");
    if (!o.csv.empty() && o.csv == o.csv_nodes)
      fuzz::falla("--csv and --csv-nodes spelt alike");
  } catch (const experimenta::error_arguments& e) {
    const std::string linia = e.what();
    if (linia.find(": ") == std::string::npos || linia.find(": ") == 0)
      fuzz::falla("an error that names no argument: " + linia);
  }
  return 0;
}
