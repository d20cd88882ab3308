// Date functions: date, ctod, dtoc, dtos, stod, year, month, day, dow, cmonth,
// cdow, time.
#include <ctime>

#include "runtime/expr/builtins.h"
#include "runtime/expr/context.h"

namespace velt {

namespace {

using builtin::ArgError;
using builtin::DateArg;
using builtin::Text;

constexpr FunctionTable::Kind kB = FunctionTable::Kind::kBuiltin;

constexpr const char* kMonths[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
// Sunday must stay first: CDow indexes this table with day_of_week() - 1.
constexpr const char* kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// Reads the text by the date settings of the context, as Dtoc writes it, so the same text can give
// another date once the settings change. Dtos and Stod take no settings.
Value Ctod(Context& ctx, Args a) {
  return Value::DateV(Date::FromText(Text(a, 0, "CTOD"), ctx.settings().dates));
}
Value Dtoc(Context& ctx, Args a) {
  return Value::Char(DateArg(a, 0, "DTOC").ToText(ctx.settings().dates));
}
Value Dtos(Context&, Args a) { return Value::Char(DateArg(a, 0, "DTOS").ToDtos()); }
Value Stod(Context&, Args a) { return Value::DateV(Date::FromDtos(Text(a, 0, "STOD"))); }
Value Year(Context&, Args a) { return Value::Int(DateArg(a, 0, "YEAR").year()); }
Value Month(Context&, Args a) { return Value::Int(DateArg(a, 0, "MONTH").month()); }
Value Day(Context&, Args a) { return Value::Int(DateArg(a, 0, "DAY").day()); }
Value Dow(Context&, Args a) { return Value::Int(DateArg(a, 0, "DOW").day_of_week()); }

// An empty date is answered with an empty text before the table is touched, since its month must
// not be used as an index. For a date in March, month() is 3 and the entry read is kMonths[2].
Value CMonth(Context&, Args a) {
  Date d = DateArg(a, 0, "CMONTH");
  return Value::Char(d.empty() ? "" : kMonths[d.month() - 1]);
}

Value CDow(Context&, Args a) {
  Date d = DateArg(a, 0, "CDOW");
  return Value::Char(d.empty() ? "" : kDays[d.day_of_week() - 1]);
}

Value Time(Context&, Args) {
  // The system clock is read directly here, whereas DATE asks the context for its day, so the two
  // need not come from the same source.
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the local tm instead of the static buffer that localtime shares between
  // callers.
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return Value::Char(buf);
}

}  // namespace

void RegisterDateBuiltins(FunctionTable& t) {
  // Names are registered in upper case, and kB marks each one as a built-in, which is what lets a
  // shortened name such as CMON find CMONTH.
  t.Register(
      "DATE", [](Context& ctx, Args) { return Value::DateV(ctx.Today()); }, kB);
  t.Register("CTOD", Ctod, kB);
  t.Register("DTOC", Dtoc, kB);
  t.Register("DTOS", Dtos, kB);
  t.Register("STOD", Stod, kB);
  t.Register("YEAR", Year, kB);
  t.Register("MONTH", Month, kB);
  t.Register("DAY", Day, kB);
  t.Register("DOW", Dow, kB);
  t.Register("CMONTH", CMonth, kB);
  t.Register("CDOW", CDow, kB);
  t.Register("TIME", Time, kB);
}

}  // namespace velt
