// The reports' figures computed from the tables themselves (read by the
// tests' own reader), and the printed lines read back, so that every printed
// amount is compared with one computed without the report code.
#pragma once

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/platform/cp866.h"
#include "tests/reports/dbf_reader.h"

namespace velt::reports_test {

inline double R2(double x) { return std::round(x * 100 + (x >= 0 ? 1e-7 : -1e-7)) / 100; }

struct Sample {
  std::vector<DbfRecord> assets, turnover, balans, groups;
  double debet_account = 1, kredit_account = 2;

  Sample(const std::string& work, const std::string& period, const std::string& group_dic) {
    assets = ReadDbf(period + "/velt.dbf");
    turnover = ReadDbf(period + "/oborot.dbf");
    balans = ReadDbf(period + "/balans.dic");
    groups = ReadDbf(period + "/" + group_dic);
    std::vector<DbfRecord> cfg = ReadDbf(work + "/config.vlt");
    debet_account = cfg[0].Num("DEBET");
    kredit_account = cfg[0].Num("KREDIT");
    std::sort(groups.begin(), groups.end(),
              [](const DbfRecord& a, const DbfRecord& b) { return a.Num("D1") < b.Num("D1"); });
  }
  // T(n, d, c): the sum of the month's entries of that asset and pair.
  double T(double n, double d, double c) const {
    double s = 0;
    for (const DbfRecord& t : turnover)
      if (t.Num("NUMBER") == n && std::fabs(t.Num("DEBET") - d) < 1e-9 &&
          std::fabs(t.Num("KREDIT") - c) < 1e-9)
        s += t.Num("SUMMA");
    return s;
  }
  double Debited(double n, double a) const {
    double s = 0;
    for (const DbfRecord& b : balans) s += T(n, a, b.Num("D1"));
    return s;
  }
  double Credited(double n, double a) const {
    double s = 0;
    for (const DbfRecord& b : balans) s += T(n, b.Num("D1"), a);
    return s;
  }
  std::vector<const DbfRecord*> AssetsOf(const DbfRecord& group, const std::string& field) const {
    std::vector<const DbfRecord*> out;
    for (const DbfRecord& a : assets)
      if (a.Num(field) == group.Num("D1")) out.push_back(&a);
    std::sort(out.begin(), out.end(), [](auto* x, auto* y) { return x->Num("NUMBER") < y->Num("NUMBER"); });
    return out;
  }
};

// The printed text's lines (UTF-8), form feeds removed.
inline std::vector<std::string> PrintedLines(const std::string& cp866) {
  std::vector<std::string> out;
  std::string text = Cp866ToUtf8(cp866);
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find("\r\n", start)) != std::string::npos; start = nl + 2) {
    std::string line = text.substr(start, nl - start);
    std::erase(line, '\f');
    out.push_back(line);
  }
  return out;
}

// The last `n` blank-separated words of a line, as numbers.
inline std::vector<double> LastNumbers(const std::string& line, std::size_t n) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<double> out;
  for (std::size_t i = words.size() >= n ? words.size() - n : 0; i < words.size(); ++i)
    out.push_back(std::strtod(words[i].c_str(), nullptr));
  return out;
}

// A detail line begins with the asset number in its six columns.
inline bool IsDetail(const std::string& line, double* number) {
  if (line.size() < 7 || line[6] != ' ') return false;
  const std::string head = line.substr(0, 6);  // lives while `end` points into it
  char* end = nullptr;
  double n = std::strtod(head.c_str(), &end);
  if (end == nullptr || *end != '\0' || head.find_first_not_of(' ') == std::string::npos)
    return false;
  *number = n;
  return true;
}

inline bool StartsWith(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

}  // namespace velt::reports_test
