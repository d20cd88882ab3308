// Dates are day numbers (days since 1 January 4713 BC, as the classic Julian day
// count); 0 is the empty date, shown as blanks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velt {

struct DateSettings {
  bool century = false;  // false: dd.mm.yy, true: dd.mm.yyyy
  // Two-digit years yy >= epoch%100 belong to the epoch's century, others to the
  // next one. 1950 keeps both the 1990s and the 2000s of stored filters right.
  int epoch = 1950;
};

class Date {
 public:
  constexpr Date() = default;
  static constexpr Date FromDayNumber(int32_t jd) { Date d; d.jd_ = jd; return d; }
  // REQUIRES: a valid calendar date; returns the empty date otherwise.
  static Date FromYmd(int year, int month, int day);
  // "YYYYMMDD"; blanks or an invalid date give the empty date.
  static Date FromDtos(std::string_view s);
  // dd.mm.yy or dd.mm.yyyy under the settings; anything unreadable is the empty date.
  static Date FromText(std::string_view s, const DateSettings& ds);

  bool empty() const { return jd_ == 0; }
  int32_t day_number() const { return jd_; }
  int year() const;
  int month() const;
  int day() const;
  int day_of_week() const;  // 1 = Sunday ... 7 = Saturday

  std::string ToDtos() const;                            // "YYYYMMDD" or 8 blanks
  std::string ToText(const DateSettings& ds) const;      // "dd.mm.yy" or blanks of that width

  friend bool operator==(Date a, Date b) { return a.jd_ == b.jd_; }
  friend auto operator<=>(Date a, Date b) { return a.jd_ <=> b.jd_; }

 private:
  int32_t jd_ = 0;
};

bool IsValidYmd(int year, int month, int day);

}  // namespace velt
