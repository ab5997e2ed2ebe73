// The network type's writer and reader: what the writer writes the reader
// reads back, repeats and reversed edges fold into one, and a bad file gets
// the program's own error line under the name it was opened by.
#include "llegir_fitxer/xarxa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"

namespace llegir_fitxer {
namespace {

xarxa llegeix(const std::string& nom, const std::string& text) {
  sistema_memoria fitxers;
  fitxers.posa(nom, text);
  return llegeix_xarxa(fitxers, nom_fitxer(nom));
}

TEST(Xarxa, TheWriterWritesTheFileFormatAndTheReaderReadsItBack) {
  const xarxa x{3, {{1, 2}, {3, 2}, {2, 2}}};
  EXPECT_EQ(text_xarxa(x),
            "*Vertices 3\n1 \"1\"\n2 \"2\"\n3 \"3\"\n*Edges\n1 2\n3 2\n2 2\n");
  const xarxa llegida = llegeix("x.net", text_xarxa(x));
  EXPECT_EQ(llegida.nodes, 3);
  EXPECT_EQ(llegida.arestes, x.arestes);
}

TEST(Xarxa, AnEdgeNamedAgainOrReversedIsOneEdgeInTheOrderFirstNamed) {
  const xarxa x = llegeix(
      "x.net", "*Vertices 4\n1\n2\n3\n4\n*Edges\n3 1\n1 3\n2 4\n3 1\n4 4\n");
  EXPECT_EQ(x.arestes, (std::vector<aresta>{{3, 1}, {2, 4}, {4, 4}}));
}

TEST(Xarxa, ABadFileIsTheReadersErrorLineUnderItsOwnName) {
  // Longer than the dialogue's field of 30 characters: a caller's path is
  // taken as it is.
  const std::string nom = "carpeta/una/xarxa/amb/un/nom/llarg.net";
  try {
    llegeix(nom, "*Vertices 2\n1\n2\n*Edges\n1 3\n");
    ADD_FAILURE() << "no error";
  } catch (const base::error_programa& e) {
    EXPECT_EQ(std::string(e.what()),
              nom + ", linia 5: s'esperava un node entre 1 i 2, s'ha trobat 3");
  }
}

}  // namespace
}  // namespace llegir_fitxer
