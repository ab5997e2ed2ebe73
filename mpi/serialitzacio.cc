/*
 * Turns the requests and outcomes of a sweep into flat byte strings and back. The bytes carry no
 * field names or type marks: the order and width of the writes in each codifica function are the
 * format, and its descodifica must read the same fields in the same order. escriptor appends to a
 * string, while lector walks a view and throws error_missatge when the bytes run out, a count is
 * too large or something is left over. A field added on one side has to be added on the other.
 */
#include "mpi/serialitzacio.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace trameliquorvand_mpi {
namespace {

using trameliquorvand::resum_execucio;

class escriptor {
 public:
  // The type of the argument sets the width written, so values whose type is not the one on the
  // wire, such as size_t or bool, name theirs explicitly.
  template <typename T>
  void nombre(T v) {
    static_assert(std::is_arithmetic_v<T>);
    const auto* b = reinterpret_cast<const char*>(&v);
    s_.append(b, sizeof v);
  }
  // An 8-byte length and then the raw bytes, so embedded zeros and newlines survive: "ab" takes 10
  // bytes.
  void text(std::string_view t) {
    nombre<std::uint64_t>(t.size());
    s_.append(t);
  }
  // The flag byte keeps an absent text (one 0) apart from an empty one (a 1 and a zero length).
  void opcional(const std::optional<std::string>& t) {
    nombre<std::uint8_t>(t.has_value());
    if (t) text(*t);
  }
  std::string treu() { return std::move(s_); }

 private:
  std::string s_;
};

// Reads from a view, so the bytes must outlive the reader; the texts it returns are copies. pos_
// never passes b_.size(), which keeps the subtractions below from wrapping.
class lector {
 public:
  explicit lector(std::string_view b) : b_(b) {}
  template <typename T>
  T nombre() {
    static_assert(std::is_arithmetic_v<T>);
    T v;
    // Copied rather than cast, since a number may start at an unaligned position.
    std::memcpy(&v, pren(sizeof v).data(), sizeof v);
    return v;
  }
  std::string text() {
    return std::string(pren(mida(1)));
  }
  std::optional<std::string> opcional() {
    if (nombre<std::uint8_t>() == 0) return std::nullopt;
    return text();
  }
  // A count of items of at least `bytes` bytes each, checked against
  // what is left so that a bad count cannot ask for memory it has not.
  std::size_t mida(std::size_t bytes) {
    const auto n = nombre<std::uint64_t>();
    // Dividing avoids the overflow that n * bytes could give: with 100 bytes left and 32 an item
    // the limit is 3, so a count of 4 throws.
    if (n > (b_.size() - pos_) / bytes)
      throw error_missatge("missatge amb una llargada " + std::to_string(n) +
                           " mes gran que el que hi queda");
    return static_cast<std::size_t>(n);
  }
  void final() const {
    if (pos_ != b_.size())
      throw error_missatge("missatge amb " + std::to_string(b_.size() - pos_) +
                           " bytes de mes");
  }

 private:
  // The check comes before pos_ moves, so a short message throws without reading past its end.
  std::string_view pren(std::size_t n) {
    if (n > b_.size() - pos_)
      throw error_missatge("missatge acabat abans d'hora (" +
                           std::to_string(b_.size()) + " bytes)");
    const std::string_view r = b_.substr(pos_, n);
    pos_ += n;
    return r;
  }
  std::string_view b_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string codifica_peticio(const experimenta::peticio_execucio& p,
                             bool amb_xarxa) {
  escriptor e;
  e.nombre<std::uint64_t>(p.index);
  e.nombre<std::uint64_t>(p.xarxa);
  e.nombre(p.protocol);
  e.nombre(p.missatges);
  e.nombre(p.llavor);
  e.nombre(p.fils);
  e.nombre(p.limit_salts);
  e.nombre<std::uint8_t>(p.per_missatge);
  // Only whether a console path was set is sent, not the path; it arrives as amb_consola.
  e.nombre<std::uint8_t>(!p.consola.empty());
  e.opcional(amb_xarxa ? std::optional<std::string>(*p.contingut)
                       : std::nullopt);
  return e.treu();
}

peticio_rebuda descodifica_peticio(std::string_view bytes) {
  lector l(bytes);
  peticio_rebuda r;
  r.p.index = static_cast<std::size_t>(l.nombre<std::uint64_t>());
  r.p.xarxa = static_cast<std::size_t>(l.nombre<std::uint64_t>());
  r.p.protocol = l.nombre<std::int32_t>();
  r.p.missatges = l.nombre<std::int32_t>();
  r.p.llavor = l.nombre<std::uint64_t>();
  r.p.fils = l.nombre<unsigned>();
  r.p.limit_salts = l.nombre<std::int64_t>();
  r.p.per_missatge = l.nombre<std::uint8_t>() != 0;
  r.amb_consola = l.nombre<std::uint8_t>() != 0;
  r.contingut = l.opcional();
  l.final();
  return r;
}

std::string codifica_resultat(const resultat_enviat& r) {
  const resum_execucio& s = r.r.e.resum;
  escriptor e;
  e.nombre<std::uint64_t>(r.index);
  // nombre takes only arithmetic types, so the enum goes as a fixed 32-bit number.
  e.nombre<std::int32_t>(static_cast<std::int32_t>(s.resultat));
  e.text(s.motiu);
  e.nombre(s.num_nodes);
  e.nombre(s.generats);
  e.nombre(s.node_darrer);
  e.nombre(s.circulant);
  e.nombre(s.lliurats);
  e.nombre(s.perduts);
  e.nombre(s.salts);
  e.nombre(s.distancia_maxima);
  e.nombre(s.distancia_mitjana);
  e.nombre<std::uint64_t>(s.nodes.size());
  for (const resum_execucio::fila& f : s.nodes) {
    e.nombre(f.rang);
    e.nombre(f.id);
    e.nombre(f.mis_origen);
    e.nombre(f.mis_intermediari);
    e.nombre(f.mis_desti);
  }
  e.nombre(r.r.e.segons);
  e.opcional(r.r.e.resultats);
  e.nombre<std::uint64_t>(r.r.e.missatges.size());
  for (const experimenta::desti_missatge& m : r.r.e.missatges) {
    e.nombre(m.origen);
    e.nombre(m.desti);
    e.nombre<std::uint8_t>(m.lliurat);
    e.nombre(m.salts);
  }
  e.nombre<std::uint8_t>(r.r.consola_escrita);
  e.opcional(r.consola);
  return e.treu();
}

resultat_enviat descodifica_resultat(std::string_view bytes) {
  lector l(bytes);
  resultat_enviat r;
  resum_execucio& s = r.r.e.resum;
  r.index = static_cast<std::size_t>(l.nombre<std::uint64_t>());
  const auto estat = l.nombre<std::int32_t>();
  // Checked before the cast, so an unknown number never becomes a state. A state added after
  // refusat would be refused until this bound moves.
  if (estat < 0 || estat > static_cast<std::int32_t>(resum_execucio::estat::refusat))
    throw error_missatge("estat d'execucio " + std::to_string(estat) +
                         " desconegut");
  s.resultat = static_cast<resum_execucio::estat>(estat);
  s.motiu = l.text();
  s.num_nodes = l.nombre<std::int32_t>();
  s.generats = l.nombre<std::int64_t>();
  s.node_darrer = l.nombre<std::int32_t>();
  s.circulant = l.nombre<std::int64_t>();
  s.lliurats = l.nombre<std::int64_t>();
  s.perduts = l.nombre<std::int64_t>();
  s.salts = l.nombre<std::int64_t>();
  s.distancia_maxima = l.nombre<std::int64_t>();
  s.distancia_mitjana = l.nombre<float>();
  // A row takes 32 bytes as encoded: two 4-byte numbers and three of 8.
  s.nodes.resize(l.mida(32));
  for (resum_execucio::fila& f : s.nodes) {
    f.rang = l.nombre<std::int32_t>();
    f.id = l.nombre<std::int32_t>();
    f.mis_origen = l.nombre<std::int64_t>();
    f.mis_intermediari = l.nombre<std::int64_t>();
    f.mis_desti = l.nombre<std::int64_t>();
  }
  r.r.e.segons = l.nombre<double>();
  r.r.e.resultats = l.opcional();
  // 4 + 4 + 1 + 8 = 17 bytes a message as encoded, without the padding the struct may have in
  // memory.
  r.r.e.missatges.resize(l.mida(17));
  for (experimenta::desti_missatge& m : r.r.e.missatges) {
    m.origen = l.nombre<std::int32_t>();
    m.desti = l.nombre<std::int32_t>();
    m.lliurat = l.nombre<std::uint8_t>() != 0;
    m.salts = l.nombre<std::int64_t>();
  }
  r.r.consola_escrita = l.nombre<std::uint8_t>() != 0;
  r.consola = l.opcional();
  l.final();
  return r;
}

}  // namespace trameliquorvand_mpi
