// The PDF documents read back with poppler-utils, a reader apart from the
// library that wrote them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace velt::pdf_test {

inline bool HavePoppler() {
  return std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null && "
                     "command -v pdftoppm >/dev/null && command -v pdffonts >/dev/null") == 0;
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// What a command wrote on its standard output.
inline std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// The text of the document, or of page `page` (1-based) only; UTF-8.
inline std::string PdfText(const std::string& path, int page = 0) {
  std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return Output("pdftotext -q -layout" + range + " " + Quote(path) + " -");
}

inline int PdfPages(const std::string& path) {
  std::string info = Output("pdfinfo " + Quote(path) + " 2>/dev/null");
  std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// Dark pixels of page `page` rendered in grey at 50 dpi (PGM, 8 bits).
inline long DarkPixels(const std::string& path, int page, const std::string& scratch) {
  const std::string root = scratch + "/page";
  Output("pdftoppm -q -gray -r 50 -singlefile -f " + std::to_string(page) + " -l " +
      std::to_string(page) + " " + Quote(path) + " " + Quote(root));
  std::ifstream in(root + ".pgm", std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  in >> magic >> w >> h >> max;
  in.get();
  if (magic != "P5" || w <= 0 || h <= 0) return -1;
  std::string pixels(static_cast<std::size_t>(w) * h, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  long dark = 0;
  for (char c : pixels) dark += static_cast<unsigned char>(c) < 128;
  return dark;
}

}  // namespace velt::pdf_test
