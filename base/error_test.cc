// The escaping of outside text in error lines: visible() leaves printable
// ASCII alone; visible_utf8() also keeps well-formed UTF-8 characters and
// escapes everything a terminal could act on.
#include "base/error.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(Visible, ControlBytesAndUtf8AreEscaped) {
  EXPECT_EQ(visible("x.net"), "x.net");
  EXPECT_EQ(visible("a\nb\r\t\x1b]0;t\x07"), "a\\nb\\r\\t\\x1b]0;t\\x07");
  EXPECT_EQ(visible("fam\xc3\xadlia"), "fam\\xc3\\xadlia");
  EXPECT_EQ(cita("a\"b"), "\"a\"b\"");
}

TEST(VisibleUtf8, KeepsPrintableCharactersAndEscapesTheRest) {
  struct cas {
    std::string entrada, esperat;
  };
  const cas casos[] = {
      {"la fam\xc3\xadlia necessita com a m\xc3\xadnim 3 nodes",
       "la fam\xc3\xadlia necessita com a m\xc3\xadnim 3 nodes"},
      {"NODES\xc3\x97k \xe2\x82\xac \xf0\x9f\x98\x80", "NODES\xc3\x97k \xe2\x82\xac \xf0\x9f\x98\x80"},
      // A forged second line and a terminal title.
      {"'a\n\x1b]0;t\x07'", "'a\\n\\x1b]0;t\\x07'"},
      {"del \x7f", "del \\x7f"},
      // C1 controls (CSI as U+009B), and a lone or cut sequence.
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},
      {"\xc3", "\\xc3"},
      {"\xe2\x82", "\\xe2\\x82"},
      // Overlong, a surrogate, past U+10FFFF.
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
  };
  for (const cas& c : casos) EXPECT_EQ(visible_utf8(c.entrada), c.esperat) << c.esperat;
}

}  // namespace
}  // namespace base
