/*
 * Forecasts by running the program's own monthly calculation and carry-over on a scratch copy of
 * the working directory. Forecast chooses between shares and a single process;
 * ForecastInOneProcess copies the files, opens the tables, sets the marks and then, month by
 * month, calculates, sums the postings, carries over and reads the assets. The figures go to a
 * ForecastSink, which gets Begin once and then, for each month, the account pairs before the
 * assets. One sink keeps them in memory and another writes CSV, holding the pairs back for a
 * second table that Finish adds.
 */
#include "tools/forecast/forecaster.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstring>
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
#include "runtime/platform/dos_error.h"
#include "runtime/value/number_rules.h"
#include "tools/forecast/forecast_shares.h"
#include "tools/import/program_session.h"
#include "ui/common/area_roles.h"

namespace velt::tools {
namespace {

namespace stdfs = std::filesystem;

ForecastResult Failed(std::string why) {
  ForecastResult r;
  r.failure = std::move(why);
  return r;
}

// Regular files of `src` into `dst` (but `skip`), each with its time of last
// change: an index whose table is unchanged is then taken as it stands
// instead of being built again (one that does not match its table is
// rebuilt, as at any start).
void CopyFiles(const stdfs::path& src, const stdfs::path& dst, const std::string& skip = {}) {
  stdfs::create_directories(dst);
  for (const auto& e : stdfs::directory_iterator(src)) {
    // Subdirectories are passed over, so copying the working directory does not bring the month's
    // directory along; that is copied by a call of its own.
    if (!e.is_regular_file()) continue;
    if (!skip.empty() && e.path().filename() == skip) continue;
    const stdfs::path to = dst / e.path().filename();
    stdfs::copy_file(e.path(), to, stdfs::copy_options::overwrite_existing);
    std::error_code ec;
    // A time that cannot be set is ignored, as it costs no more than an index built again. A
    // failed copy throws, and ForecastInOneProcess turns that into a failure.
    stdfs::last_write_time(to, stdfs::last_write_time(e.path()), ec);
  }
}

bool IsIndex(const stdfs::path& p) {
  std::string e = p.extension().string();
  // The extension is compared in lower case, so ".NTX" counts too.
  for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return e == ".ntx";
}

// The table `from` written to `to` with only its records [first, end)
// (1-based), as the table engine lays out a table: the header with the new
// count, the records, the end-of-file byte. Copied in pieces of a megabyte.
bool KeepRecords(const std::string& from, const std::string& to, uint32_t first, uint32_t end) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  unsigned char head[32];
  bool ok = std::fread(head, 1, 32, in) == 32;
  // Header numbers are stored low byte first: bytes 4 to 7 hold the record count, 8 and 9 the
  // header length, 10 and 11 the record length. The bytes 10 27 00 00 (hexadecimal) mean 10,000
  // records.
  const uint32_t count = head[4] | head[5] << 8 | head[6] << 16 | static_cast<uint32_t>(head[7]) << 24;
  const std::size_t header = head[8] | head[9] << 8, record = head[10] | head[11] << 8;
  std::string buf(header, '\0');
  ok = ok && record > 0 && std::fseek(in, 0, SEEK_SET) == 0 && std::fread(buf.data(), 1, header, in) == header;
  // An end past the table is pulled back: with 100 records, [91, 200) becomes [91, 101) and n is
  // 10. A first beyond the end gives an empty table.
  end = std::min(end, count + 1);
  const std::size_t n = end > first ? end - first : 0;
  for (int i = 0; i < 4; ++i) buf[4 + i] = static_cast<char>((n >> (8 * i)) & 0xff);
  std::FILE* out = ok ? std::fopen(to.c_str(), "wb") : nullptr;
  // The copied header already carries the new count. Reading then starts first - 1 records behind
  // the header: with a header of 322 bytes, records of 100 and first 501, at byte 50,322.
  ok = out && std::fwrite(buf.data(), 1, buf.size(), out) == buf.size() &&
       std::fseek(in, static_cast<long>(header + (first - 1) * record), SEEK_SET) == 0;
  // Whole records per piece: 5,242 of 200 bytes each, and at least one if a single record is
  // longer than a megabyte.
  const std::size_t per = std::max<std::size_t>(1, (1u << 20) / record);
  for (std::size_t done = 0; ok && done < n;) {
    const std::size_t take = std::min(per, n - done);
    buf.resize(take * record);
    ok = std::fread(buf.data(), 1, buf.size(), in) == buf.size() &&
         std::fwrite(buf.data(), 1, buf.size(), out) == buf.size();
    done += take;
  }
  std::fclose(in);
  if (!out) return false;
  ok = ok && std::fputc(0x1A, out) != EOF;
  // Buffered data may fail to reach the disk as late as fclose, so its result counts. It stands
  // first in the condition so that the file is closed even when ok is already false.
  return std::fclose(out) == 0 && ok;
}

// Gives the first day of the following month whatever the day of d; any day of December 2024 leads
// to 1 January 2025.
Date NextMonth(const Date& d) {
  return d.month() == 12 ? Date::FromYmd(d.year() + 1, 1, 1) : Date::FromYmd(d.year(), d.month() + 1, 1);
}

// Removes the directory on every way out of the forecast, early returns and exceptions included,
// unless keep is set. Errors while removing are ignored.
struct TempDir {
  std::string path;
  bool keep = false;
  ~TempDir() {
    std::error_code ec;
    if (!keep && !path.empty()) stdfs::remove_all(path, ec);
  }
};

// CP866 to UTF-8 by table, into a buffer kept between calls: a name per
// asset line costs no allocation.
class NameConverter {
 public:
  NameConverter() {
    // CP866 has one byte per character, so 256 ready conversions cover every name.
    for (int c = 0; c < 256; ++c) utf8_[c] = Cp866ToUtf8(std::string(1, static_cast<char>(c)));
  }
  // The view returned points into out_ and holds until the next call.
  std::string_view operator()(std::string_view cp866) {
    out_.clear();
    for (unsigned char c : cp866) out_ += utf8_[c];
    return out_;
  }

 private:
  std::string utf8_[256];
  std::string out_;
};

// Keeps every figure in the result.
class KeepingSink : public ForecastSink {
 public:
  explicit KeepingSink(ForecastResult* r) : r_(r) {}
  bool Pair(const PairTotal& p) override {
    r_->pairs.push_back(p);
    return true;
  }
  bool Asset(const AssetMonth& a) override {
    AssetMonth kept = a;
    // The views in AssetMonth point into the caller's buffers, so the texts are stored in the
    // result and the views turned to them. One period text serves all assets of a month. The
    // containers must not move their strings as they grow, or earlier views would dangle.
    if (r_->periods.empty() || r_->periods.back() != a.period) r_->periods.emplace_back(a.period);
    kept.period = r_->periods.back();
    kept.name = r_->names.emplace_back(a.name);
    r_->assets.push_back(kept);
    return true;
  }

 private:
  ForecastResult* r_;
};

}  // namespace

ForecastResult Forecast(const ForecastOptions& opt) {
  ForecastResult kept;
  KeepingSink sink(&kept);
  // The figures gather in kept, while r brings the outcome and the tax flag. On failure r is
  // returned and the months gathered so far are dropped.
  ForecastResult r = Forecast(opt, sink);
  if (!r.ok) return r;
  kept.ok = true;
  kept.tax = r.tax;
  return kept;
}

ForecastResult Forecast(const ForecastOptions& opt, ForecastSink& sink) {
  const std::vector<ShareOfWork> shares = PlanShares(opt);
  // The one-process function is handed over directly, so a child does not plan shares again.
  if (!shares.empty()) return ForecastInShares(opt, shares, sink, &ForecastInOneProcess);
  return ForecastInOneProcess(opt, sink);
}

ForecastResult ForecastInOneProcess(const ForecastOptions& opt, ForecastSink& sink) {
  if (opt.months < 1) return Failed("число месяцев (--months) должно быть 1 или больше");
  std::error_code ec;
  const stdfs::path work = stdfs::absolute(opt.work_dir, ec);
  if (!stdfs::exists(work / "config.vlt"))
    return Failed(work.string() +
                  ": в каталоге нет config.vlt, это не рабочий каталог программы; укажите каталог, "
                  "в котором запускается velt");

  // Declared outside the try block, so the session inside it is destroyed before the directory is
  // removed.
  TempDir tmp;
  if (!opt.keep_dir.empty()) {
    // Whatever the kept directory held before is deleted.
    stdfs::remove_all(opt.keep_dir, ec);
    stdfs::create_directories(opt.keep_dir);
    tmp.path = stdfs::absolute(opt.keep_dir).string();
    tmp.keep = true;
  } else {
    // For a share, scratch_root is the parent's directory, which the parent removes even if this
    // process is killed.
    const stdfs::path scratch = opt.scratch_root.empty() ? stdfs::temp_directory_path() : stdfs::path(opt.scratch_root);
    std::string pattern = (scratch / "velt_forecast.XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      return Failed(pattern + ": не удалось создать временный каталог; проверьте TMPDIR и место на диске");
    tmp.path = pattern;
  }
  ForecastResult out;
  try {
    CopyFiles(work, tmp.path);
    // The tables stay closed until the month's directory has been filled; OpenTables follows
    // below.
    ProgramSession session(tmp.path, /*open_tables=*/false);
    Context& ctx = session.ctx();
    const std::string period_dir = session.period_dir();
    // The session names the month's directory inside the copy; the same last name under work is
    // its source.
    const stdfs::path real_period = work / stdfs::path(period_dir).filename();
    if (!stdfs::is_directory(real_period))
      return Failed(real_period.string() + ": нет каталога открытого месяца; проверьте рабочую дату в config.vlt");
    // A run of records such as [1, 4) makes a share; first and end both 0 mean the whole table.
    const bool share = opt.end_record > opt.first_record;
    const std::string main_dbf = VarText(ctx, "MAINDBF");
    // A share leaves out the main table here, since KeepRecords writes it with the share's records
    // alone.
    CopyFiles(real_period, period_dir, share ? main_dbf : std::string());
    if (share) {
      const std::string table = (stdfs::path(period_dir) / main_dbf).string();
      if (!KeepRecords((real_period / main_dbf).string(), table, opt.first_record, opt.end_record))
        return Failed(table + ": доля картотеки не записывается во временную копию; проверьте место на диске");
      // The copied indexes describe the whole table: built again for the share.
      for (const auto& e : stdfs::directory_iterator(period_dir))
        if (IsIndex(e.path())) stdfs::remove(e.path(), ec);
    }
    session.OpenTables();

    WorkAreas& areas = ctx.areas();
    WorkArea& assets = areas.area(area::kAssets);
    if (!assets.used())
      return Failed((real_period / "velt.dbf").string() + ": картотека не открывается: " + session.ScreenText());
    const int f_number = assets.FieldIndex("NUMBER"), f_name = assets.FieldIndex("NAME");
    const int f_charge = assets.FieldIndex("ASUMMA"), f_acc = assets.FieldIndex("KREDIT");
    const int f_res = assets.FieldIndex("SALDO");
    const int f_tax_acc = assets.FieldIndex("TAXKREDIT");
    const bool tax = f_tax_acc >= 0 && assets.FieldIndex("TAXSUMMA") >= 0;
    if (f_number < 0)
      return Failed((real_period / "velt.dbf").string() + ": в картотеке нет поля NUMBER (Инвентарный номер)");
    assets.SetOrder(0);
    assets.ClearFilter();
    // The assets forecast, by record number (the carry-over keeps records in place).
    std::vector<char> chosen(assets.RecCount() + 1, 0);
    std::size_t count = 0;
    // The deletion flag serves as the user's mark. Without opt.marked all records are taken,
    // whatever their flag.
    for (ctx.Check([&] { return assets.GoTop(); }); !assets.Eof(); ctx.Check([&] { return assets.Skip(1); }))
      if (!opt.marked || assets.Deleted()) chosen[assets.RecNo()] = 1, ++count;
    if (count == 0)
      return Failed(opt.marked ? "в журнале не отмечено ни одного объекта; отметьте их (Пробел) или уберите --marked"
                               : "картотека пуста: прогнозировать нечего");

    WorkArea& cfg = areas.area(area::kConfig);
    const int f_date = cfg.used() ? cfg.FieldIndex("T_DATE") : -1;
    if (f_date < 0) return Failed((work / "config.vlt").string() + ": нет поля T_DATE (рабочая дата)");
    Date date = cfg.Get(f_date).date();
    const std::string obor_ntx = VarText(ctx, "OBORNTX");
    // Marks, as the calculation reads them: exactly the assets forecast.
    // Neither the calculation nor the carry-over touches a mark, so they are
    // set once for every month. The tax depreciation to date is kept per
    // record to tell each month's tax charge.
    std::vector<double> tax_before(tax ? chosen.size() : 0, 0.0);
    areas.Select(area::kAssets);
    for (ctx.Check([&] { return assets.GoTop(); }); !assets.Eof(); ctx.Check([&] { return assets.Skip(1); })) {
      const bool want = chosen[assets.RecNo()] != 0;
      // A flag is changed just where it differs from what is wanted, which spares writes on a
      // large register.
      if (assets.Deleted() != want) ctx.Check([&] { return want ? assets.Delete() : assets.Recall(); });
      if (tax && want) tax_before[assets.RecNo()] = assets.GetNum(f_tax_acc);
    }
    // Begin comes after the checks above, so a forecast refused by them has written nothing to the
    // sink.
    sink.Begin(tax);
    out.tax = tax;
    NameConverter name_of;
    for (int m = 0; m < opt.months; ++m) {
      const std::string label = PeriodName(date);
      areas.Select(area::kAssets);
      WorkArea& a = areas.area(area::kAssets);
      ctx.Check([&] { return a.GoTop(); });
      // Set anew before each calculation, so a value left by the month before has no effect; it
      // equals the number of records marked above.
      ctx.vars().Assign("MARK", Value::Int(static_cast<long>(count)));
      RunCalculation(ctx);

      // The month's turnover by account pair.
      {
        // Work areas of their own leave the session's selected area and record position as they
        // are.
        WorkAreas read;
        WorkArea& ob = read.area(area::kPostings);
        const std::string obor = period_dir + "/" + VarText(ctx, "OBORDBF");
        if (Status s = ob.Use(obor); !s.ok())
          return Failed(obor + ": таблица проводок месяца " + label + " не читается");
        const int fd = ob.FieldIndex("DEBET"), fk = ob.FieldIndex("KREDIT"), fs = ob.FieldIndex("SUMMA");
        // Summed exactly, in the amount's last decimal: the totals do not
        // depend on the order of the postings (nor on how the work is shared).
        const int decimals = fs >= 0 ? ob.Field(fs).decimals : 2;
        const double scale = std::pow(10.0, decimals);
        std::map<std::pair<double, double>, long long> totals;
        // With two decimals 1234.56 becomes 123,456 units; llround absorbs the small error of the
        // multiplication. Deleted postings are not counted.
        for (ob.GoTop(); !ob.Eof(); ob.Skip(1))
          if (!ob.Deleted()) totals[{ob.GetNum(fd), ob.GetNum(fk)}] += std::llround(ob.GetNum(fs) * scale);
        for (const auto& [k, units] : totals) {
          PairTotal p{label, k.first, k.second, RoundHalfAway(static_cast<double>(units) / scale, 2), units, decimals};
          if (!sink.Pair(p)) return Failed("прогноз не записывается: " + velt::Cp866ToUtf8(velt::SystemErrorText(errno)));
        }
        ob.Close();
      }

      a.Close();
      // The postings had to be summed before this step, because the carry-over empties their
      // table. The asset table is closed for it and looked up again afterwards.
      CarryOverResult carried = CarryOver(ctx);
      if (!carried.ok) return Failed("перевод на месяц после " + label + " не удался: " + session.ScreenText());
      WorkArea& after = areas.area(area::kAssets);
      AssetMonth am;
      am.period = label;
      for (ctx.Check([&] { return after.GoTop(); }); !after.Eof(); ctx.Check([&] { return after.Skip(1); })) {
        const uint32_t rec = after.RecNo();
        // A record keeps its number through the carry-over, so the selection made before the first
        // month still applies.
        if (!chosen[rec]) continue;
        am.number = after.GetNum(f_number);
        if (f_name >= 0) {
          std::string_view n = after.GetRaw(f_name);
          while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
          // The converted name lasts until the next asset's conversion; the sink gets it before
          // that.
          am.name = name_of(n);
        }
        if (f_charge >= 0) am.charge = after.GetNum(f_charge);
        if (f_acc >= 0) am.accumulated = after.GetNum(f_acc);
        if (f_res >= 0) am.residual = after.GetNum(f_res);
        if (tax) {
          am.tax_accumulated = after.GetNum(f_tax_acc);
          // The month's charge is the growth of the accumulated figure: 1,200.00 before and
          // 1,250.50 after give 50.50. Rounding removes the remainder of binary subtraction, and
          // the new figure is the base for the next month.
          am.tax_charge = RoundHalfAway(am.tax_accumulated - tax_before[rec], 2);
          tax_before[rec] = am.tax_accumulated;
        }
        if (!sink.Asset(am)) return Failed("прогноз не записывается: " + velt::Cp866ToUtf8(velt::SystemErrorText(errno)));
      }
      // In a share this call closes the month for the parent, so it must follow the month's last
      // asset.
      if (opt.progress) opt.progress(label, m + 1);
      // The next month: its date, and the emptied postings table's index afresh.
      date = NextMonth(date);
      StoreWorkingDate(ctx, date);
      // Removed first so that CREATENTX builds it for the emptied table; a file that is not there
      // is no error.
      stdfs::remove(stdfs::path(period_dir) / obor_ntx, ec);
      areas.Select(area::kAssets);
      CREATENTX(ctx, false);
    }
    // Checked after the last month: a message the program stopped at makes the whole forecast
    // fail, although the sink already has its figures.
    if (session.waits() > 0) return Failed("программа остановилась на сообщении:\n" + session.ScreenText());
  } catch (const ProgramExit&) {
    return Failed("программа завершилась из-за неустранимой ошибки во временной копии");
  } catch (const std::exception& e) {
    // Errors thrown by the file system while copying end here as the failure text.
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
  // A value that is not a number fails this comparison and so goes to printf as well.
  if (std::fabs(x) < 1e12) {
    const double y = x * 100;
    const double r = std::nearbyint(y);
    // 12.344 gives y = 1234.4, which is 0.4 from 1234, and is written as 12.34 from integers.
    // 12.345 lies about half a unit away and is left to printf, as is -0.001, which printf writes
    // as -0.00.
    if (std::fabs(y - r) < 0.45 && !(r == 0 && std::signbit(x))) {
      long long n = static_cast<long long>(r);
      if (n < 0) {
        s += '-';
        n = -n;
      }
      char b[24];
      int i = sizeof b;
      // Digits are set from the end of the buffer backwards, two of them always before the point:
      // n = 5 gives 0.05. Below 10^12 the 24 bytes are ample.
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
  // snprintf returns the length it needed, which may exceed the buffer; the append is limited to
  // what was stored.
  s.append(b, n > 0 ? std::min<std::size_t>(n, sizeof b - 1) : 0);
}

void AppendQuoted(std::string& s, std::string_view t) {
  s += '"';
  for (std::size_t i = 0;;) {
    const std::size_t q = t.find('"', i);
    // Copies up to and including the next quote, after which a second one is added: 12" pipe
    // becomes "12"" pipe". Without a further quote the rest is copied and the loop ends.
    s.append(t, i, q == std::string::npos ? std::string::npos : q + 1 - i);
    if (q == std::string::npos) break;
    s += '"';
    i = q + 1;
  }
  s += '"';
}

}  // namespace

// Used by the CSV sink, by ForecastCsv and by the shares' processes, so all of them write the same
// bytes for the same figures. The order of columns must match AppendHeader.
void AppendForecastLine(std::string& s, const AssetMonth& a, bool tax) {
  s += a.period;
  s += ',';
  // The number is written without decimals; a fraction would be cut off, not rounded.
  s += std::to_string(static_cast<long long>(a.number));
  s += ',';
  AppendQuoted(s, a.name);
  s += ',';
  AppendAmount(s, a.charge);
  if (tax) {
    s += ',';
    AppendAmount(s, a.tax_charge);
    s += ',';
    AppendAmount(s, a.tax_accumulated);
  }
  s += ',';
  AppendAmount(s, a.accumulated);
  s += ',';
  AppendAmount(s, a.residual);
  s += '\n';
}

namespace {

void AppendHeader(std::string& s, bool tax) {
  s += tax ? "PERIOD,NUMBER,NAME,CHARGE,TAXCHARGE,TAXACCUM,ACCUMULATED,RESIDUAL\n"
           : "PERIOD,NUMBER,NAME,CHARGE,ACCUMULATED,RESIDUAL\n";
}

void AppendPairs(std::string& s, const std::vector<PairTotal>& pairs) {
  // The line break in front leaves an empty line between the asset lines and this second table.
  s += "\nPERIOD,DEBET,KREDIT,TOTAL\n";
  for (const PairTotal& p : pairs) {
    s += p.period;
    s += ',';
    AppendAmount(s, p.debet);
    s += ',';
    // Accounts are written with two decimals like the amounts, so 2.4 appears as 2.40.
    AppendAmount(s, p.kredit);
    s += ',';
    AppendAmount(s, p.total);
    s += '\n';
  }
}

constexpr std::size_t kChunk = 1 << 20;

}  // namespace

// The reserve above kChunk lets a line cross the limit without the buffer growing, as long as it
// is under 4,096 bytes.
CsvForecastSink::CsvForecastSink(std::FILE* f) : f_(f) { buf_.reserve(kChunk + 4096); }

void CsvForecastSink::Begin(bool tax) {
  tax_ = tax;
  AppendHeader(buf_, tax);
}

bool CsvForecastSink::Pair(const PairTotal& p) {
  // Kept in memory until Finish, because the pairs arrive month by month among the asset lines but
  // belong behind all of them.
  pairs_.push_back(p);
  return true;
}

bool CsvForecastSink::Asset(const AssetMonth& a) {
  AppendForecastLine(buf_, a, tax_);
  // False means a failed write; below a full chunk nothing is written and the answer is true.
  return buf_.size() < kChunk || Flush();
}

// Takes lines already laid out by AppendForecastLine; they must have been made with the tax flag
// given to Begin, or the columns would not fit the header.
bool CsvForecastSink::Lines(std::string_view text) {
  buf_ += text;
  return buf_.size() < kChunk || Flush();
}

bool CsvForecastSink::Flush() {
  const bool ok = std::fwrite(buf_.data(), 1, buf_.size(), f_) == buf_.size();
  // Emptied even after a failed write, so the text is not tried again and the caller has to stop
  // at the first false.
  buf_.clear();
  return ok;
}

// To be called once, after the last month: it adds the pairs and writes what is still buffered,
// and a second call would repeat the pairs. fflush brings out late write errors; the file stays
// open for its owner.
bool CsvForecastSink::Finish() {
  AppendPairs(buf_, pairs_);
  return Flush() && std::fflush(f_) == 0;
}

// Builds the same text as the CSV sink, but whole in memory from a kept result.
std::string ForecastCsv(const ForecastResult& r) {
  std::string s;
  AppendHeader(s, r.tax);
  for (const AssetMonth& a : r.assets) AppendForecastLine(s, a, r.tax);
  AppendPairs(s, r.pairs);
  return s;
}

}  // namespace velt::tools
