// For experimenta's tests: a strict reader of the CSV files it writes.
//
// Thread safety: one test's thread.
#ifndef TOOLS_EXPERIMENTA_PROVA_CSV_H_
#define TOOLS_EXPERIMENTA_PROVA_CSV_H_

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace prova_csv {

// An RFC 4180 reader: records end in CRLF; a quoted field may hold commas,
// CRLF and doubled quotes. Fails the test on anything else.
inline std::vector<std::vector<std::string>> llegeix_csv(const std::string& text) {
  std::vector<std::vector<std::string>> files;
  std::vector<std::string> fila;
  std::string camp;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] != '"') {
          camp += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
          camp += '"';
          ++i;
        } else {
          break;
        }
      }
      EXPECT_LT(i, text.size()) << "quoted field without its end";
      ++i;
    }
    while (i < text.size() && text[i] != ',' && text[i] != '\r') {
      EXPECT_NE(text[i], '"') << "quote inside an unquoted field";
      EXPECT_NE(text[i], '\n') << "LF without CR";
      camp += text[i++];
    }
    if (i >= text.size()) {
      ADD_FAILURE() << "last record without its CRLF";
      break;
    }
    fila.push_back(std::move(camp));
    camp.clear();
    if (text[i] == ',') {
      ++i;
      continue;
    }
    EXPECT_EQ(text.substr(i, 2), "\r\n");
    i += 2;
    files.push_back(std::move(fila));
    fila.clear();
  }
  return files;
}

}  // namespace prova_csv

#endif  // TOOLS_EXPERIMENTA_PROVA_CSV_H_
