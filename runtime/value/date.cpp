/*
 * Converts between calendar dates, their text forms and a single day number. Both parsers end in
 * FromYmd, which validates before ToJd does the arithmetic, so unreadable text and impossible
 * dates alike become the empty date. The accessors and formatters go back through FromJd and treat
 * the empty date separately.
 */
#include "runtime/value/date.h"

#include <cstdio>

namespace velt {

namespace {

// Counts years from March, so that a leap day falls at the year's end: January and February become
// months 10 and 11 of the year before. 2000-01-01 gives a=1, yy=6799, mm=10 and the result
// 2451545.
int32_t ToJd(int y, int m, int d) {
  int a = (14 - m) / 12;
  int yy = y + 4800 - a;
  int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void FromJd(int32_t jd, int& y, int& m, int& d) {
  int a = jd + 32044;
  int b = (4 * a + 3) / 146097;
  int c = a - 146097 * b / 4;
  int dd = (4 * c + 3) / 1461;
  int e = c - 1461 * dd / 4;
  int mm = (5 * e + 2) / 153;
  d = e - (153 * mm + 2) / 5 + 1;
  m = mm + 3 - 12 * (mm / 10);
  y = 100 * b + dd - 4800 + mm / 10;
}

int DaysIn(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

bool ParseInt(std::string_view s, int& out) {
  // Leading and trailing blanks are allowed, nothing else.
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  std::size_t j = s.size();
  while (j > i && s[j - 1] == ' ') --j;
  if (i == j) return false;
  int v = 0;
  for (std::size_t k = i; k < j; ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    v = v * 10 + (s[k] - '0');
    // Stops long before v * 10 could overflow an int.
    if (v > 100000) return false;
  }
  out = v;
  return true;
}

}  // namespace

bool IsValidYmd(int y, int m, int d) {
  // The month is tested before DaysIn runs, because DaysIn indexes its table with m - 1.
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(y, m);
}

Date Date::FromYmd(int y, int m, int d) {
  if (!IsValidYmd(y, m, d)) return Date();
  return FromDayNumber(ToJd(y, m, d));
}

Date Date::FromDtos(std::string_view s) {
  if (s.size() < 8) return Date();
  int y, m, d;
  // Each part may be padded with blanks, so "2024 1 5" reads as 5 January 2024, but a wholly blank
  // part fails.
  if (!ParseInt(s.substr(0, 4), y) || !ParseInt(s.substr(4, 2), m) || !ParseInt(s.substr(6, 2), d))
    return Date();
  return FromYmd(y, m, d);
}

Date Date::FromText(std::string_view s, const DateSettings& ds) {
  // dd.mm.yy[yy]; any non-digit separates the parts.
  int parts[3] = {0, 0, 0};
  int lens[3] = {0, 0, 0};
  int n = 0;
  bool in = false;
  for (char ch : s) {
    if (ch >= '0' && ch <= '9') {
      if (!in) {
        if (n == 3) return Date();
        in = true;
        ++n;
      }
      // Four digits at most per part, which also keeps the sum within an int.
      if (lens[n - 1] >= 4) return Date();
      parts[n - 1] = parts[n - 1] * 10 + (ch - '0');
      ++lens[n - 1];
    } else {
      in = false;
    }
  }
  if (n != 3) return Date();
  int y = parts[2];
  // With epoch 1950, "50" becomes 1950, while "49" gives 1949, below the epoch, and moves to 2049.
  // Years of three or four digits are taken literally.
  if (lens[2] <= 2) {
    int base = ds.epoch / 100 * 100;
    y += base;
    if (y < ds.epoch) y += 100;
  }
  return FromYmd(y, parts[1], parts[0]);
}

int Date::year() const { int y, m, d; FromJd(jd_, y, m, d); return empty() ? 0 : y; }
int Date::month() const { int y, m, d; FromJd(jd_, y, m, d); return empty() ? 0 : m; }
int Date::day() const { int y, m, d; FromJd(jd_, y, m, d); return empty() ? 0 : d; }
// Day number 2451545 (2000-01-01) gives 2451546 % 7 = 6, plus 1 = 7, a Saturday.
int Date::day_of_week() const { return empty() ? 0 : static_cast<int>((jd_ + 1) % 7) + 1; }

std::string Date::ToDtos() const {
  if (empty()) return std::string(8, ' ');
  int y, m, d;
  FromJd(jd_, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

std::string Date::ToText(const DateSettings& ds) const {
  if (empty()) return std::string(ds.century ? 10 : 8, ' ');
  int y, m, d;
  FromJd(jd_, y, m, d);
  char buf[24];
  if (ds.century) std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
  else std::snprintf(buf, sizeof buf, "%02d.%02d.%02d", d, m, y % 100);
  return buf;
}

}  // namespace velt
