/*
 * Turns the state of one generator into a complete test case and describes it for reports. nou_cas
 * builds the network with familia, writes it as text with escriu, then picks protocol, message
 * count, executor, refused message and typed answers. All of them draw from the same sequence, so
 * adding, dropping or moving a draw changes the cases a seed gives from there on. refusa_memoria
 * and descriu draw nothing and read a finished case.
 */
#include "tools/estres/casos.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace estres {
namespace {

namespace gx = generador_xarxes;

// Both ends are included: for 1 to 40 the generator picks one of 40 values, counted from 0, and a
// shifts it. REQUIRES: a <= b.
std::int32_t en_rang(gx::generador_aleatori& g, std::int32_t a,
                     std::int32_t b) {
  return a + static_cast<std::int32_t>(
                 g.en_rang(static_cast<std::uint64_t>(b - a + 1)));
}

bool amb_probabilitat(gx::generador_aleatori& g, int percent) {
  return static_cast<int>(g.en_rang(100)) < percent;
}

// A network of one of the families, as a list of edges.
comprovacio::xarxa familia(gx::generador_aleatori& g, std::string& nom) {
  const std::int32_t n = en_rang(g, 1, 40);
  gx::xarxa base;
  base.nodes = n;
  // One or two nodes go straight to the scattered edges, without a draw for the family.
  switch (n < 3 ? 6 : g.en_rang(7)) {
    case 0:
      nom = "anell";
      base = gx::genera_anell(n);
      break;
    case 1: {
      nom = "malla";
      std::vector<int> divisors;
      for (int c = 1; c <= n; ++c)
        if (n % c == 0) divisors.push_back(c);
      base = gx::genera_malla(n, divisors[g.en_rang(divisors.size())]);
      break;
    }
    case 2:
      nom = "estrella";
      base = gx::genera_estrella(n, en_rang(g, 1, n));
      break;
    case 3:
      nom = "completa";
      base = gx::genera_completa(n);
      break;
    case 4:
      nom = "barabasi";
      base = gx::genera_barabasi(n, en_rang(g, 1, std::min(3, n - 1)),
                                 g.seguent());
      break;
    case 5:
      nom = "erdos";
      // The second argument runs from 1.0 to 3.9 in steps of 0.1, capped at n - 1, so with 3 nodes
      // it is at most 2.
      base = gx::genera_erdos(
          n,
          std::min<double>(n - 1,
                           1.0 + static_cast<double>(g.en_rang(30)) / 10),
          g.seguent());
      break;
    default: {
      // Scattered edges, and often a hub joined to most nodes.
      nom = "dispersa";
      const std::int32_t arestes = en_rang(g, 0, 2 * n);
      for (std::int32_t k = 0; k < arestes; ++k) {
        int u = en_rang(g, 1, n), v = en_rang(g, 1, n);
        if (u > v) std::swap(u, v);
        if (u != v) base.arestes.push_back({u, v});
      }
      if (amb_probabilitat(g, 60)) {
        nom += "+hub";
        const int hub = en_rang(g, 1, n);
        for (int v = 1; v <= n; ++v)
          if (v != hub && amb_probabilitat(g, 85))
            base.arestes.push_back({std::min(hub, v), std::max(hub, v)});
      }
    }
  }
  comprovacio::xarxa x;
  x.nodes = n;
  for (const gx::aresta& a : base.arestes)
    x.arestes.push_back(amb_probabilitat(g, 30) ? llegir_fitxer::aresta{a.v, a.u}
                                                : a);
  // Self loops, repeats (either way round), and sometimes nodes cut off.
  if (amb_probabilitat(g, 50)) {
    nom += "+llacos";
    for (std::int32_t k = en_rang(g, 1, 4); k > 0; --k) {
      const std::int32_t v = en_rang(g, 1, n);
      // There are size() + 1 positions, the end included, so this also works on an empty list and
      // scatters the loops among the other edges.
      x.arestes.insert(x.arestes.begin() + static_cast<long>(g.en_rang(
                                               x.arestes.size() + 1)),
                       {v, v});
    }
  }
  if (!x.arestes.empty() && amb_probabilitat(g, 50)) {
    nom += "+repetides";
    for (std::int32_t k = en_rang(g, 1, 6); k > 0; --k) {
      auto a = x.arestes[g.en_rang(x.arestes.size())];
      if (amb_probabilitat(g, 50)) std::swap(a.u, a.v);
      x.arestes.push_back(a);
    }
  }
  if (amb_probabilitat(g, 10)) {
    nom += "+aillats";
    const std::int32_t extra = en_rang(g, 1, 3);
    // Stops at the first failed draw: with 3 extra nodes and a single success, the first gets a
    // self loop and the other two no edge at all. The new numbers are built on the old x.nodes, so
    // it must grow after the loop.
    for (std::int32_t k = 0; k < extra && amb_probabilitat(g, 50); ++k)
      x.arestes.push_back({x.nodes + k + 1, x.nodes + k + 1});  // a lone self loop
    x.nodes += extra;
  }
  return x;
}

// The file, with line ends, blanks and labels varied as the reader allows.
std::string escriu(gx::generador_aleatori& g, const comprovacio::xarxa& x) {
  const std::string fi = amb_probabilitat(g, 20) ? "\r\n" : "\n";
  std::string s = (amb_probabilitat(g, 50) ? "*Vertices " : "*vertices  ") +
                  std::to_string(x.nodes) + fi;
  for (std::int32_t k = 1; k <= x.nodes; ++k)
    s += amb_probabilitat(g, 90)
             ? std::to_string(k) + " \"" + std::to_string(k) + "\"" + fi
             : fi;
  s += (amb_probabilitat(g, 50) ? "*Edges" : "*Arcs") + fi;
  for (auto [a, b] : x.arestes) {
    if (amb_probabilitat(g, 5)) s += " \t";
    s += std::to_string(a) + (amb_probabilitat(g, 10) ? "\t  " : " ") +
         std::to_string(b);
    if (amb_probabilitat(g, 5)) s += " 1";  // a weight, ignored
    s += fi;
  }
  if (amb_probabilitat(g, 20)) s += fi + "  " + fi;
  if (amb_probabilitat(g, 10) && s.size() >= fi.size())
    s.resize(s.size() - fi.size());  // no line end after the last line
  return s;
}

// Roughly the hand-offs one message makes: walks cover a network in about
// N^2 steps at worst; the highest-rank rule mostly goes straight.
std::int32_t missatges_max(std::int32_t n, std::int32_t protocol,
                           std::int64_t salts) {
  // For 40 nodes this gives 801 with protocol 1 and 81 with protocol 2, so 200000 hand-offs allow
  // 249 or 2469 messages. The clamp leaves at least 1 message, even over the budget, and at most
  // 3000 on small networks.
  const std::int64_t per_missatge =
      protocol == 1 ? std::int64_t{n} * n / 2 + 1 : 2 * std::int64_t{n} + 1;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(salts / per_missatge, 1, 3000));
}

}  // namespace

cas nou_cas(gx::generador_aleatori& g, std::int64_t salts,
            const abast& a) {
  cas c;
  c.x = familia(g, c.familia);
  c.fitxer = escriu(g, c.x);
  c.protocol = en_rang(g, 1, 2);
  const std::int32_t max = missatges_max(c.x.nodes, c.protocol, salts);
  // One case in four has 0 to 2 messages whatever max is, one in four at most 50, and half use the
  // full range.
  switch (g.en_rang(4)) {
    case 0:
      c.missatges = en_rang(g, 0, 2);
      break;
    case 1:
      c.missatges = en_rang(g, 0, std::min(50, max));
      break;
    default:
      c.missatges = en_rang(g, 0, max);
  }
  c.llavor = g.seguent();
  // The worker count stays 0 for a thread per agent. With fil_per_agent off no draw is made here,
  // so the rest of the case can differ from what the same state gives with it on.
  if (a.fil_per_agent && amb_probabilitat(g, 25)) {
    c.executor = trameliquorvand::tipus_executor::fil_per_agent;
  } else {
    c.treballadors = static_cast<unsigned>(en_rang(g, 1, 16));
  }
  if (a.fallades && c.missatges > 0 && amb_probabilitat(g, 10))
    c.falla_missatge = en_rang(g, 1, c.missatges);
  // The third choice puts an empty line after each answer.
  const char* fins[] = {"\n", "\r\n", "\n\n"};
  const std::string fi = fins[g.en_rang(3)];
  c.entrada = std::to_string(c.missatges) + fi + std::to_string(c.protocol) +
              fi + "x.net" + fi;
  // The two key presses: typed, or the end of the input.
  if (amb_probabilitat(g, 80)) c.entrada += "a" + fi;
  if (amb_probabilitat(g, 80)) c.entrada += "b" + fi;
  if (!a.dialeg) c.entrada.clear();  // drawn all the same: the draws stay
  return c;
}

std::function<void(std::string_view que)> refusa_memoria(const cas& c) {
  if (c.falla_missatge <= 0) return nullptr;
  // Copies of a std::function share the count through the pointer, and falla is held by value, so
  // the hook does not depend on c. Only the exact match throws: later messages, and requests under
  // other names, pass.
  return [vistos = std::make_shared<int>(0),
          falla = c.falla_missatge](std::string_view que) {
    if (que == "missatge" && ++*vistos == falla) throw std::bad_alloc();
  };
}

void descriu(std::ostream& o, const cas& c) {
  o << "network " << c.familia << ", " << c.x.nodes << " nodes, "
    << c.missatges << " messages, protocol " << c.protocol
    << ", program seed " << c.llavor << ", "
    << (c.executor == trameliquorvand::tipus_executor::piscina
            ? "pool of " + std::to_string(c.treballadors) + " workers"
            : std::string("a thread per agent"))
    << (c.falla_missatge > 0
            ? ", memory refused at message " + std::to_string(c.falla_missatge)
            : std::string())
    << "\n";
  if (!c.entrada.empty()) {
    o << "  stdin: ";
    // Line ends are spelled out so that the kinds can be told apart in the report.
    for (char ch : c.entrada)
      o << (ch == '\n'   ? std::string("\\n")
            : ch == '\r' ? std::string("\\r")
                         : std::string(1, ch));
    o << "\n";
  }
  o << "  x.net:\n" << c.fitxer << "\n";
}

}  // namespace estres
