/*
 * Forecasts coming months by running the program's own calculation and carry-over on a scratch
 * copy of the working directory. Forecast copies the tables, opens a session on the copy and marks
 * the chosen assets; then each month is calculated, its turnover summed by account pair, carried
 * over, and the assets' figures read before the date moves on. Every month reuses the same period
 * directory, so each starts from what the one before left there. The rows collected in
 * ForecastResult become CSV text through BuildCsv, which serves both the string and the file form.
 */
#include "tools/forecast/forecaster.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "core/memvars.h"
#include "core/period.h"
#include "periods/carry_over.h"
#include "periods/month_switch.h"
#include "periods/period_files.h"
#include "periods/period_support.h"
#include "periods/raschet.h"
#include "runtime/expr/eval_error.h"
#include "runtime/platform/cp866.h"
#include "runtime/value/number_rules.h"
#include "tools/import/program_session.h"

namespace velt::tools {
namespace {

namespace stdfs = std::filesystem;

// The result is a new one holding only the reason, so rows gathered before a failure are not
// handed out. `ok` keeps its default; Forecast sets it as its last step.
ForecastResult Failed(std::string why) {
  ForecastResult r;
  r.failure = std::move(why);
  return r;
}

// The extension is compared in lower case, so OBOR.NTX counts as well. The cast to unsigned char
// is needed because tolower is undefined for negative values.
bool IsIndex(const stdfs::path& p) {
  std::string e = p.extension().string();
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".ntx";
}

// Regular files of `src` into `dst` (index files left out: rebuilt there).
void CopyFiles(const stdfs::path& src, const stdfs::path& dst) {
  stdfs::create_directories(dst);
  for (const auto& e : stdfs::directory_iterator(src))
    if (e.is_regular_file() && !IsIndex(e.path()))
      stdfs::copy_file(e.path(), dst / e.path().filename(), stdfs::copy_options::overwrite_existing);
}

// The result is the first of the month whatever the day was: 31 January gives 1 February, and any
// day of December 2026 gives 1 January 2027.
Date NextMonth(const Date& d) {
  return d.month() == 12 ? Date::FromYmd(d.year() + 1, 1, 1) : Date::FromYmd(d.year(), d.month() + 1, 1);
}

// Declared in Forecast before the session, it is destroyed after it, so the directory goes only
// when the session has ended. The error code keeps the destructor from throwing.
struct TempDir {
  std::string path;
  bool keep = false;
  ~TempDir() {
    std::error_code ec;
    if (!keep && !path.empty()) stdfs::remove_all(path, ec);
  }
};

}  // namespace

ForecastResult Forecast(const ForecastOptions& opt) {
  if (opt.months < 1) return Failed("--months must be 1 or more");
  std::error_code ec;
  const stdfs::path work = stdfs::absolute(opt.work_dir, ec);
  if (!stdfs::exists(work / "config.vlt")) return Failed(work.string() + ": no config.vlt, not a working directory");

  TempDir tmp;
  // A directory to be kept is cleared first, so that files of an earlier run do not mix with the
  // new copy.
  if (!opt.keep_dir.empty()) {
    stdfs::remove_all(opt.keep_dir, ec);
    stdfs::create_directories(opt.keep_dir);
    tmp.path = stdfs::absolute(opt.keep_dir).string();
    tmp.keep = true;
  } else {
    std::string pattern = (stdfs::temp_directory_path() / "velt_forecast.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return Failed("no temporary directory");
    tmp.path = pattern;
  }
  ForecastResult out;
  try {
    CopyFiles(work, tmp.path);
    // The tables stay closed for now: CopyFiles does not descend into subdirectories, and the
    // session has to name the period directory before its files can be copied too.
    ProgramSession session(tmp.path, /*open_tables=*/false);
    Context& ctx = session.ctx();
    const std::string period_dir = session.period_dir();
    const stdfs::path real_period = work / stdfs::path(period_dir).filename();
    if (!stdfs::is_directory(real_period)) return Failed(real_period.string() + ": the open month has no directory");
    CopyFiles(real_period, period_dir);
    session.OpenTables();

    WorkAreas& areas = ctx.areas();
    WorkArea& assets = areas.area(1);
    if (!assets.used()) return Failed("the asset table cannot be opened: " + session.ScreenText());
    const int f_number = assets.FieldIndex("NUMBER"), f_name = assets.FieldIndex("NAME");
    const int f_charge = assets.FieldIndex("ASUMMA"), f_acc = assets.FieldIndex("KREDIT");
    const int f_res = assets.FieldIndex("SALDO");
    if (f_number < 0) return Failed("the asset table has no NUMBER");
    // With no index order and no filter the scan meets every record, whatever view the program had
    // set.
    assets.SetOrder(0);
    assets.ClearFilter();
    // The assets forecast, by record number (the carry-over keeps records in place).
    std::vector<char> chosen(assets.RecCount() + 1, 0);
    std::size_t count = 0;
    for (ctx.Check([&] { return assets.GoTop(); }); !assets.Eof(); ctx.Check([&] { return assets.Skip(1); }))
      if (!opt.marked || assets.Deleted()) chosen[assets.RecNo()] = 1, ++count;
    if (count == 0) return Failed(opt.marked ? "no asset is marked" : "the asset table is empty");

    WorkArea& cfg = areas.area(9);
    const int f_date = cfg.used() ? cfg.FieldIndex("T_DATE") : -1;
    if (f_date < 0) return Failed("config.vlt has no T_DATE");
    Date date = cfg.Get(f_date).date();
    const std::string obor_ntx = VarText(ctx, "OBORNTX");
    // Marks, as the calculation reads them: exactly the assets forecast.
    // Neither the calculation nor the carry-over touches a mark, so they are
    // set once for every month.
    areas.Select(1);
    // With opt.marked the flags already agree with `chosen` and nothing is written; without it
    // every record not yet marked gets its mark.
    for (ctx.Check([&] { return assets.GoTop(); }); !assets.Eof(); ctx.Check([&] { return assets.Skip(1); })) {
      const bool want = chosen[assets.RecNo()] != 0;
      if (assets.Deleted() != want) ctx.Check([&] { return want ? assets.Delete() : assets.Recall(); });
    }
    // The names as the last month read them, by record: converted once.
    std::vector<std::string> raw_names(chosen.size());
    std::vector<std::string_view> names(chosen.size());
    out.assets.reserve(count * static_cast<std::size_t>(opt.months));
    for (int m = 0; m < opt.months; ++m) {
      const std::string label = PeriodName(date);
      areas.Select(1);
      WorkArea& a = areas.area(1);
      ctx.Check([&] { return a.GoTop(); });
      ctx.vars().Assign("MARK", Value::Int(static_cast<long>(count)));
      RunCalculation(ctx);

      // The month's turnover by account pair.
      {
        // A separate set of work areas keeps the session's own selection and positions untouched
        // while the turnover is read.
        WorkAreas read;
        WorkArea& ob = read.area(1);
        if (Status s = ob.Use(period_dir + "/" + VarText(ctx, "OBORDBF")); !s.ok())
          return Failed("the turnover table cannot be read");
        const int fd = ob.FieldIndex("DEBET"), fk = ob.FieldIndex("KREDIT"), fs = ob.FieldIndex("SUMMA");
        // The map sorts by debit account, then credit, so the pairs of a month come out in that
        // order. Amounts are summed unrounded and rounded once: 0.1 + 0.2 gives
        // 0.30000000000000004, stored as 0.3.
        std::map<std::pair<double, double>, double> totals;
        for (ob.GoTop(); !ob.Eof(); ob.Skip(1))
          if (!ob.Deleted()) totals[{ob.GetNum(fd), ob.GetNum(fk)}] += ob.GetNum(fs);
        for (const auto& [k, v] : totals) out.pairs.push_back({label, k.first, k.second, RoundHalfAway(v, 2)});
        ob.Close();
      }

      a.Close();
      CarryOverResult carried = CarryOver(ctx);
      if (!carried.ok) return Failed("the carry-over of " + label + " failed: " + session.ScreenText());
      // Area 1 was closed before the carry-over and is used here as it left it. The field
      // positions found at the start are applied again, so the table must keep its column order,
      // and `chosen` must still cover its record numbers.
      WorkArea& after = areas.area(1);
      for (ctx.Check([&] { return after.GoTop(); }); !after.Eof(); ctx.Check([&] { return after.Skip(1); })) {
        if (!chosen[after.RecNo()]) continue;
        AssetMonth am;
        am.period = label;
        am.number = after.GetNum(f_number);
        if (f_name >= 0) {
          const uint32_t rec = after.RecNo();
          std::string_view n = after.GetRaw(f_name);
          while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
          // The null test catches the first month: a blank name equals the initially empty
          // raw_names entry, yet still has to be converted once. names[rec] is a view into
          // out.names, so that container must not move its elements as it grows.
          if (n != raw_names[rec] || names[rec].data() == nullptr) {
            raw_names[rec].assign(n);
            names[rec] = out.names.emplace_back(Cp866ToUtf8(n));
          }
          am.name = names[rec];
        }
        if (f_charge >= 0) am.charge = after.GetNum(f_charge);
        if (f_acc >= 0) am.accumulated = after.GetNum(f_acc);
        if (f_res >= 0) am.residual = after.GetNum(f_res);
        out.assets.push_back(std::move(am));
      }
      // The next month: its date, and the emptied turnover table's index afresh.
      date = NextMonth(date);
      StoreWorkingDate(ctx, date);
      // A missing index file is no error here, since the code in `ec` is not examined.
      stdfs::remove(stdfs::path(period_dir) / obor_ntx, ec);
      areas.Select(1);
      CREATENTX(ctx, false);
    }
    // A message in any month makes the whole forecast fail, even though its rows have been
    // collected by now.
    if (session.waits() > 0) return Failed("the program stopped at a message:\n" + session.ScreenText());
  } catch (const ProgramExit&) {
    return Failed("the program stopped on a fatal error in the scratch copy");
  } catch (const std::exception& e) {
    return Failed(e.what());
  }
  out.ok = true;
  return out;
}

namespace {

// x as printf("%.2f") writes it. Below 10^12 the hundredths are found in
// integers unless x lies within a hair of a half-hundredth, where (as for a
// negative zero and anything large) printf itself is asked.
void AppendAmount(std::string& s, double x) {
  if (std::fabs(x) < 1e12) {
    const double y = x * 100;
    const double r = std::nearbyint(y);
    // Near a half the product x * 100 may have been rounded across it, so 0.125 (12.5) and 1.005
    // go to printf, which works from the exact value. So does -0.001, whose sign would be lost in
    // the integer 0.
    if (std::fabs(y - r) < 0.45 && !(r == 0 && std::signbit(x))) {
      long long n = static_cast<long long>(r);
      if (n < 0) {
        s += '-';
        n = -n;
      }
      char b[24];
      int i = sizeof b;
      // Digits are filled in from the right, two before the point is set: 12.34 is n = 1234 and
      // gives 4, 3, the point, 2, 1. The do loop runs at least once, so 5 becomes 0.05 and not
      // .05.
      b[--i] = static_cast<char>('0' + n % 10);
      n /= 10;
      b[--i] = static_cast<char>('0' + n % 10);
      n /= 10;
      b[--i] = '.';
      do {
        b[--i] = static_cast<char>('0' + n % 10);
        n /= 10;
      } while (n);
      s.append(b + i, sizeof b - i);
      return;
    }
  }
  char b[64];
  int n = std::snprintf(b, sizeof b, "%.2f", x);
  // snprintf returns the length it wanted, which may exceed the buffer, hence the cap at the 63
  // characters it can hold.
  s.append(b, n > 0 ? std::min<std::size_t>(n, sizeof b - 1) : 0);
}

// Each quote inside the text is doubled, as CSV requires: a"b is appended as a" and another quote,
// then b, all within the outer quotes. Commas and line breaks need nothing more.
void AppendQuoted(std::string& s, std::string_view t) {
  s += '"';
  for (std::size_t i = 0;;) {
    const std::size_t q = t.find('"', i);
    s.append(t, i, q == std::string::npos ? std::string::npos : q + 1 - i);
    if (q == std::string::npos) break;
    s += '"';
    i = q + 1;
  }
  s += '"';
}

// The CSV text in pieces: `flush(s)` takes what has been built so far (and
// may empty it) whenever it has grown past `chunk`, and once at the end.
template <class Flush>
bool BuildCsv(const ForecastResult& r, std::string& s, std::size_t chunk, Flush flush) {
  s += "PERIOD,DEBET,KREDIT,TOTAL\n";
  for (const PairTotal& p : r.pairs) {
    s += p.period;
    s += ',';
    AppendAmount(s, p.debet);
    s += ',';
    AppendAmount(s, p.kredit);
    s += ',';
    AppendAmount(s, p.total);
    s += '\n';
  }
  // The blank line parts the two tables; a reader has to split the text there, as their columns
  // differ.
  s += "\nPERIOD,NUMBER,NAME,CHARGE,ACCUMULATED,RESIDUAL\n";
  for (const AssetMonth& a : r.assets) {
    s += a.period;
    s += ',';
    s += std::to_string(static_cast<long long>(a.number));
    s += ',';
    AppendQuoted(s, a.name);
    s += ',';
    AppendAmount(s, a.charge);
    s += ',';
    AppendAmount(s, a.accumulated);
    s += ',';
    AppendAmount(s, a.residual);
    s += '\n';
    // The size is tested only after a whole row, so a piece can pass `chunk` but never ends inside
    // an asset row. A false from flush stops the building at once.
    if (s.size() >= chunk && !flush(s)) return false;
  }
  return flush(s);
}

}  // namespace

std::string ForecastCsv(const ForecastResult& r) {
  std::string s;
  s.reserve(64 * (r.pairs.size() + r.assets.size()) + 128);
  // With npos as the chunk size the test in the loop never succeeds, so the text stays whole in
  // `s`.
  BuildCsv(r, s, std::string::npos, [](std::string&) { return true; });
  return s;
}

bool WriteForecastCsv(const ForecastResult& r, std::FILE* f) {
  constexpr std::size_t kChunk = 1 << 20;
  std::string s;
  s.reserve(kChunk + 256);
  // Clearing the piece lets the same buffer serve the next one. A short write returns false and
  // ends the export; `f` is neither flushed nor closed here, which is left to the caller.
  return BuildCsv(r, s, kChunk, [f](std::string& part) {
    const bool ok = std::fwrite(part.data(), 1, part.size(), f) == part.size();
    part.clear();
    return ok;
  });
}

}  // namespace velt::tools
