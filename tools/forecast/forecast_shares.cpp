/*
 * Decides whether a forecast can be cut into runs of asset records and, if so, forks one process
 * per run and merges their figures into one sink. PlanShares answers an empty list as soon as a
 * check fails, and the caller then uses one process. In ForecastInShares each child runs the
 * one-process forecast into a ShareSink, which puts asset lines in a scratch file and short
 * messages in a pipe. The parent takes one month at a time from all the pipes; the month's message
 * says how far to read the scratch file. ShareSink and the parent's reading loops share one byte
 * layout and must change together.
 */
#include "tools/forecast/forecast_shares.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "runtime/platform/cp866.h"
#include "runtime/platform/dos_error.h"
#include "runtime/table/work_areas.h"
#include "runtime/value/number_rules.h"
#include "ui/common/area_roles.h"

namespace velt::tools {
namespace {

namespace stdfs = std::filesystem;

// Divides the record count when no job count is given: 35,000 records make 3 shares, while 19,999
// make 1, which means no sharing.
constexpr uint32_t kLeastPerShare = 10000;
// Limits the automatic count alone; an explicit opt.jobs may go above it, up to the number of
// processors.
constexpr int kMostShares = 8;

// The functions of the formula language: none reads a record or a table.
bool PureFunction(const std::string& name) {
  // Names are matched in upper case, as the caller has already raised the text. A function added
  // here must depend on its arguments alone, or shares would give other figures than one process.
  static const std::set<std::string> pure = {"INT", "INR", "ABS", "EXP", "LOG", "SQR", "SQRT", "IIF", "CASE"};
  return pure.count(name) != 0;
}

// True when every name `text` reads is a field of the asset, SUMMA and
// NEW_YEAR (where `summa` allows it: a carry-over's, the same for every
// asset) or a variable the text assigned before; every function one of the
// language's own.
bool ReadsOnlyItsAsset(const std::string& raw, const std::set<std::string>& fields, bool summa) {
  std::string text;
  for (char c : raw) {
    const unsigned char u = static_cast<unsigned char>(c);
    // A byte outside ASCII is not analysed: the formula counts as unproven and one process does
    // the work. A refusal in this function costs time, while a wrong acceptance would cost correct
    // figures.
    if (u >= 0x80) return false;
    text += static_cast<char>(std::toupper(u));
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // Grows statement by statement, so a name counts as known only after the statement that sets it.
  // Where A is no field, "A=2;A*3" passes and "A*3;A=2" does not.
  std::set<std::string> assigned;
  std::size_t at = 0;
  auto is_start = [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; };
  auto is_part = [&](char c) { return is_start(c) || (c >= '0' && c <= '9'); };
  // The bound includes text.size(), where substr still gives an empty statement; an empty formula
  // or one ending in ';' therefore passes.
  while (at <= text.size()) {
    std::size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string stmt = text.substr(at, end - at);
    // "NAME = ..." at the start of a statement assigns NAME.
    std::size_t i = stmt.find_first_not_of(' ');
    std::string target;
    if (i != std::string::npos && is_start(stmt[i])) {
      std::size_t j = i;
      while (j < stmt.size() && is_part(stmt[j])) ++j;
      std::size_t k = stmt.find_first_not_of(' ', j);
      // One '=' makes an assignment. A doubled one leaves target empty, and the scan below then
      // refuses the text, because '=' is not among the characters it accepts.
      if (k != std::string::npos && stmt[k] == '=' && (k + 1 >= stmt.size() || stmt[k + 1] != '=')) {
        target = stmt.substr(i, j - i);
        stmt = stmt.substr(k + 1);
      }
    }
    for (std::size_t p = 0; p < stmt.size();) {
      const char c = stmt[p];
      if (is_start(c)) {
        std::size_t q = p;
        while (q < stmt.size() && is_part(stmt[q])) ++q;
        const std::string name = stmt.substr(p, q - p);
        // Blanks between a name and its '(' do not matter: "INT (X)" is a call as much as
        // "INT(X)".
        std::size_t r = stmt.find_first_not_of(' ', q);
        if (r != std::string::npos && stmt[r] == '(') {
          if (!PureFunction(name)) return false;
        } else if (!fields.count(name) && !assigned.count(name) &&
                   !(summa && (name == "SUMMA" || name == "NEW_YEAR"))) {
          return false;
        }
        p = q;
      } else if ((c >= '0' && c <= '9') || std::strchr(" .+-*/^(),", c) != nullptr) {
        ++p;
      } else {
        return false;
      }
    }
    // Entered after the right-hand side has been scanned, so "A=A+1" is refused when A had no
    // value before.
    if (!target.empty()) assigned.insert(target);
    at = end + 1;
  }
  return true;
}

// A pipe may hand over fewer bytes than asked, so the loop goes on until all n have come. End of
// file before that is a failure, which is how the parent notices a child that died.
bool ReadFull(int fd, void* data, std::size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const ssize_t got = ::read(fd, p, n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// Writes on after a partial write or an interrupting signal; on false, part of the data may
// already be out.
bool WriteFull(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Appends the value's raw bytes in the machine's own order. That suffices because writer and
// reader are forks of one program; T must be a plain type without pointers.
template <class T>
void Add(std::string& s, const T& v) {
  s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Counterpart of Add: the type read must have exactly the width of the type added, hence the
// fixed-width casts in ShareSink.
template <class T>
bool Take(int fd, T* v) {
  return ReadFull(fd, v, sizeof *v);
}

// A share's figures as its process writes them: the asset lines, binary, to
// a scratch file the parent reads behind it; the rest through a pipe: 'B'
// with the tax flag first, 'M' at the end of each month (its label, how far
// the file has got, the month's pairs), 'E' at the end (ok, the failure).
class ShareSink : public ForecastSink {
 public:
  // `text`: the lines written as the CSV's own (for a CSV sink), else as
  // binary figures.
  ShareSink(int data, int pipe, bool text) : data_(data), pipe_(pipe), text_(text) {}
  void Begin(bool tax) override {
    tax_ = tax;
    std::string m(1, 'B');
    Add(m, static_cast<char>(tax));
    // ok_ stays false after the first failed write, which stops later ones and is reported by End.
    ok_ = ok_ && WriteFull(pipe_, m.data(), m.size());
  }
  bool Pair(const PairTotal& p) override {
    // Held until Month, because the message states the number of pairs before the pairs
    // themselves.
    pairs_.push_back(p);
    return ok_;
  }
  bool Asset(const AssetMonth& a) override {
    if (text_) {
      AppendForecastLine(buf_, a, tax_);
      if (buf_.size() >= (1u << 20)) ok_ = ok_ && Flush();
      return ok_;
    }
    // Six figures, a two-byte length, then the name: a name of 10 bytes makes a record of 48 + 2 +
    // 10 = 60 bytes. The parent unpacks them in this order.
    for (double x : {a.number, a.charge, a.accumulated, a.residual, a.tax_charge, a.tax_accumulated}) Add(buf_, x);
    const uint16_t n = static_cast<uint16_t>(std::min<std::size_t>(a.name.size(), 0xffff));
    Add(buf_, n);
    buf_.append(a.name.data(), n);
    if (buf_.size() >= (1u << 20)) ok_ = ok_ && Flush();
    return ok_;
  }
  // Called through the progress callback, after the month's last asset, so the message closes the
  // month.
  void Month(const std::string& label) {
    // The lines must be in the file before the message goes out, since the parent reads up to
    // written_ as soon as it sees it.
    ok_ = ok_ && Flush();
    std::string m(1, 'M');
    // Eight bytes always travel; a label of up to 7 keeps at least one closing zero.
    char l[8] = {};
    std::memcpy(l, label.data(), std::min<std::size_t>(label.size(), 7));
    m.append(l, 8);
    Add(m, written_);
    Add(m, static_cast<uint32_t>(pairs_.size()));
    for (const PairTotal& p : pairs_) {
      Add(m, p.debet);
      Add(m, p.kredit);
      // The exact integer sum goes over, not the rounded total, so that adding up the shares gives
      // what one process would get.
      Add(m, static_cast<int64_t>(p.units));
      Add(m, static_cast<int32_t>(p.decimals));
    }
    pairs_.clear();
    ok_ = ok_ && WriteFull(pipe_, m.data(), m.size());
  }
  void End(const ForecastResult& r) {
    std::string m(1, 'E');
    Add(m, static_cast<char>(r.ok && ok_));
    // A failed write of the share's own takes precedence over the forecast's reason, which would
    // then just be a consequence of it.
    const std::string why = ok_ ? r.failure : "прогноз не записывается во временный файл; проверьте место на диске";
    Add(m, static_cast<uint32_t>(why.size()));
    m += why;
    WriteFull(pipe_, m.data(), m.size());
  }

 private:
  bool Flush() {
    const bool ok = WriteFull(data_, buf_.data(), buf_.size());
    written_ += buf_.size();
    buf_.clear();
    return ok;
  }
  int data_, pipe_;
  bool text_, tax_ = false;
  bool ok_ = true;
  std::string buf_;
  uint64_t written_ = 0;
  std::vector<PairTotal> pairs_;
};

struct Child {
  // -1 marks a slot without a process. The test for pid > 0 in stop_all matters, as kill(-1) would
  // signal every process the user may signal.
  pid_t pid = -1;
  int pipe = -1, data = -1;
  uint64_t read = 0;  // how far the parent has read the data file
};

ForecastResult Failed(std::string why) {
  ForecastResult r;
  r.failure = std::move(why);
  return r;
}

// An unnamed scratch file for a share's lines.
int ScratchFile() {
  const std::string dir = stdfs::temp_directory_path().string();
  // O_TMPFILE creates the file without a name. Where the file system does not support it, a named
  // file is made and unlinked at once; either way the space is freed when the last descriptor
  // closes, even after a kill.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = dir + "/velt_forecast_share.XXXXXX";
  fd = ::mkstemp(name.data());
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

std::vector<ShareOfWork> PlanShares(const ForecastOptions& opt) {
  // A kept directory has to hold one whole copy, and a non-zero end_record means the options
  // already describe a share.
  if (opt.jobs == 1 || !opt.keep_dir.empty() || opt.end_record != 0) return {};
  std::error_code ec;
  const stdfs::path work = stdfs::absolute(opt.work_dir, ec);
  WorkAreas areas;
  areas.set_working_dir(work.string());
  WorkArea& cfg = areas.area(area::kConfig);
  if (!cfg.Use((work / "config.vlt").string()).ok()) return {};
  const int f_date = cfg.FieldIndex("T_DATE");
  const Value date = f_date >= 0 ? cfg.Get(f_date) : Value();
  cfg.Close();
  if (!date.is_date() || date.date().empty()) return {};
  char period[32];
  std::snprintf(period, sizeof period, "%04d.%02d", date.date().year(), date.date().month());
  const stdfs::path dir = work / period;

  WorkArea& assets = areas.area(area::kAssets);
  if (!assets.Use((dir / "velt.dbf").string()).ok()) return {};
  const uint32_t n = assets.RecCount();
  // hardware_concurrency may answer 0 when it cannot tell; that counts as one processor and so as
  // no sharing.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  // With the automatic count, 250,000 records give 8 shares, not 25; four processors then bring
  // that down to 4.
  int k = opt.jobs > 0 ? opt.jobs : static_cast<int>(std::min<uint32_t>(n / kLeastPerShare, kMostShares));
  k = std::min<int>(k, static_cast<int>(processors));
  if (k < 2 || n < static_cast<uint32_t>(k)) return {};
  std::set<std::string> fields;
  for (const FieldDesc& f : assets.Fields()) fields.insert(f.name);
  const int f_number = assets.FieldIndex("NUMBER");
  if (f_number < 0) return {};
  // Postings are found by inventory number: a number twice would join two
  // assets, which may fall into different shares.
  std::vector<double> numbers;
  // After the summing below, entry r holds the number of chosen records before record r. Index n +
  // 1, the end of the last share, must exist, hence n + 2 entries.
  std::vector<uint32_t> chosen_before(n + 2, 0);
  numbers.reserve(n);
  assets.SetOrder(0);
  for (assets.GoTop(); !assets.Eof(); assets.Skip(1)) {
    numbers.push_back(assets.GetNum(f_number) + 0.0);
    chosen_before[assets.RecNo() + 1] = (!opt.marked || assets.Deleted()) ? 1 : 0;
  }
  assets.Close();
  // A walk that did not meet as many records as the header counts leaves the division unproven.
  if (numbers.size() != n) return {};
  std::sort(numbers.begin(), numbers.end());
  if (std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end()) return {};
  // With records 2 and 3 of 4 chosen, 0 0 0 1 1 0 becomes 0 0 0 1 2 2; the run [3, 5) then holds 2
  // - 1 = 1 chosen record.
  for (uint32_t r = 1; r < chosen_before.size(); ++r) chosen_before[r] += chosen_before[r - 1];

  WorkArea& come = areas.area(8);
  if (!come.Use((dir / "come.vlt").string()).ok()) return {};
  const int f_name = come.FieldIndex("NAME"), f_sum = come.FieldIndex("SUMMA");
  bool pure = f_name >= 0 && f_sum >= 0;
  for (come.GoTop(); pure && !come.Eof(); come.Skip(1)) {
    const Value name = come.Get(f_name), text = come.Get(f_sum);
    // A formula with a non-blank NAME may read SUMMA and NEW_YEAR; one without a name is refused
    // if it does.
    const bool carry = name.is_char() && name.str().find_first_not_of(' ') != std::string::npos;
    pure = text.is_char() && ReadsOnlyItsAsset(text.str(), fields, carry);
  }
  come.Close();
  if (!pure) return {};

  std::vector<ShareOfWork> shares;
  for (int i = 0; i < k; ++i) {
    // Ten records in three shares give [1, 4), [4, 7) and [7, 11): an end equals the next first,
    // so no record is lost or doubled. The product is taken in 64 bits because n * i can exceed
    // 32.
    const uint32_t first = 1 + static_cast<uint32_t>(static_cast<uint64_t>(n) * i / k);
    const uint32_t end = 1 + static_cast<uint32_t>(static_cast<uint64_t>(n) * (i + 1) / k);
    // A share without an asset to forecast changes no figure: left out.
    if (chosen_before[end] > chosen_before[first]) shares.push_back({first, end});
  }
  // Also reached when nothing is marked; the one-process forecast then reports that to the user.
  if (shares.size() < 2) return {};
  return shares;
}

ForecastResult ForecastInShares(const ForecastOptions& opt, const std::vector<ShareOfWork>& shares,
                                ForecastSink& sink, OneProcessForecast one) {
  // The shares' scratch copies under one directory of their own, removed at
  // the end whatever became of them.
  std::string root = (stdfs::temp_directory_path() / "velt_forecast_shares.XXXXXX").string();
  if (!::mkdtemp(root.data()))
    return Failed(root + ": не удалось создать временный каталог; проверьте TMPDIR и место на диске");
  struct RemoveRoot {
    std::string path;
    ~RemoveRoot() {
      std::error_code ec;
      stdfs::remove_all(path, ec);
    }
  } remove_root{root};
  std::vector<Child> children(shares.size());
  // A CSV sink takes the lines as the shares wrote them.
  CsvForecastSink* csv = dynamic_cast<CsvForecastSink*>(&sink);
  // All are killed before the first wait, so none works on while another is awaited. The directory
  // goes when the function returns, after the children have ended.
  auto stop_all = [&](std::string why) {
    for (Child& c : children) {
      if (c.pid > 0) ::kill(c.pid, SIGKILL);
    }
    for (Child& c : children) {
      if (c.pid > 0) ::waitpid(c.pid, nullptr, 0);
      if (c.pipe >= 0) ::close(c.pipe);
      if (c.data >= 0) ::close(c.data);
      c = Child{};
    }
    return Failed(std::move(why));
  };
  // Text still in stdio buffers would be duplicated by fork and could be printed twice.
  std::fflush(nullptr);
  for (std::size_t i = 0; i < shares.size(); ++i) {
    int fds[2];
    const int data = ScratchFile();
    if (data < 0 || ::pipe2(fds, O_CLOEXEC) != 0) {
      if (data >= 0) ::close(data);
      return stop_all("не удалось начать часть прогноза: " + velt::Cp866ToUtf8(velt::SystemErrorText(errno)));
    }
    // Each side closes the pipe end it does not use. If the parent kept the writing end, a dead
    // child would not show as end of file and the parent would wait forever.
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      ForecastOptions part = opt;
      part.jobs = 1;
      part.first_record = shares[i].first;
      part.end_record = shares[i].end;
      // A killed child cannot remove its own copy; placed under root, it goes with the parent's
      // directory.
      part.scratch_root = root;
      ShareSink out(data, fds[1], csv != nullptr);
      part.progress = [&out](const std::string& period, int) { out.Month(period); };
      const ForecastResult r = one(part, out);
      // The last message, after which _exit skips the destructors of objects inherited by fork.
      // RemoveRoot is one of them and would delete the directory the other shares still use.
      out.End(r);
      ::_exit(0);
    }
    ::close(fds[1]);
    children[i].pid = pid;
    children[i].pipe = fds[0];
    children[i].data = data;
    if (pid < 0) return stop_all("не удалось начать часть прогноза: " + velt::Cp866ToUtf8(velt::SystemErrorText(errno)));
  }

  // A message the parent does not expect: the share's own end, with its reason.
  auto ended = [&](Child& c, char kind) -> std::string {
    if (kind == 'E') {
      char ok = 0;
      uint32_t len = 0;
      std::string why;
      if (Take(c.pipe, &ok) && Take(c.pipe, &len)) {
        why.resize(len);
        ReadFull(c.pipe, why.data(), len);
      }
      if (!why.empty()) return why;
    }
    return "часть прогноза остановилась без объяснения";
  };

  ForecastResult out;
  bool tax = false;
  // Nothing reaches the sink until every share has begun, so a share that fails while setting up
  // leaves the sink untouched.
  for (Child& c : children) {
    char kind = 0, t = 0;
    if (!Take(c.pipe, &kind) || kind != 'B' || !Take(c.pipe, &t)) return stop_all(ended(c, kind));
    tax = t != 0;
  }
  sink.Begin(tax);
  out.tax = tax;

  std::string buf;
  for (int m = 0; m < opt.months; ++m) {
    std::string label;
    // Keyed by debit and credit account, with the sum in units and the decimals as value. The
    // map's order is also that of the one-process forecast.
    std::map<std::pair<double, double>, std::pair<long long, int>> pairs;
    std::vector<uint64_t> upto(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
      Child& c = children[i];
      char kind = 0;
      char l[8];
      uint32_t count = 0;
      if (!Take(c.pipe, &kind) || kind != 'M') return stop_all(ended(c, kind));
      if (!ReadFull(c.pipe, l, 8) || !Take(c.pipe, &upto[i]) || !Take(c.pipe, &count))
        return stop_all("часть прогноза остановилась без объяснения");
      label.assign(l, strnlen(l, 8));
      for (uint32_t j = 0; j < count; ++j) {
        double d = 0, k = 0;
        int64_t units = 0;
        int32_t decimals = 2;
        if (!Take(c.pipe, &d) || !Take(c.pipe, &k) || !Take(c.pipe, &units) || !Take(c.pipe, &decimals))
          return stop_all("часть прогноза остановилась без объяснения");
        auto& p = pairs[{d, k}];
        // 12,345 units from one share and 55 from another make 12,400, which is 124.00 at two
        // decimals; rounding comes once, after the sum.
        p.first += units;
        p.second = decimals;
      }
    }
    for (const auto& [key, total] : pairs) {
      const double scale = std::pow(10.0, total.second);
      PairTotal p{label, key.first, key.second, RoundHalfAway(static_cast<double>(total.first) / scale, 2),
                  total.first, total.second};
      if (!sink.Pair(p)) return stop_all("прогноз не записывается: " + velt::Cp866ToUtf8(velt::SystemErrorText(errno)));
    }
    // Each share's lines of the month, in record order.
    AssetMonth am;
    am.period = label;
    for (std::size_t i = 0; i < children.size(); ++i) {
      Child& c = children[i];
      const uint64_t from = c.read, to = upto[i];
      buf.resize(static_cast<std::size_t>(to - from));
      // The child shares this descriptor's file position and may be writing the next months. pread
      // leaves that position alone, where a plain read would move the child's writing place.
      if (::pread(c.data, buf.data(), buf.size(), static_cast<off_t>(from)) != static_cast<ssize_t>(buf.size()))
        return stop_all("часть прогноза не читается из временного файла");
      // What has been read takes no more room in the scratch file.
      ::fallocate(c.data, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                  static_cast<off_t>(to - from));
      c.read = to;
      if (csv) {
        if (!csv->Lines(buf)) return stop_all("прогноз не записывается: " + velt::Cp866ToUtf8(velt::SystemErrorText(errno)));
        continue;
      }
      for (std::size_t at = 0; at + 6 * sizeof(double) + 2 <= buf.size();) {
        double x[6];
        // Copied out because a name of any length may precede, leaving the figures unaligned.
        std::memcpy(x, buf.data() + at, sizeof x);
        at += sizeof x;
        uint16_t n = 0;
        std::memcpy(&n, buf.data() + at, 2);
        at += 2;
        am.number = x[0];
        am.charge = x[1];
        am.accumulated = x[2];
        am.residual = x[3];
        am.tax_charge = x[4];
        am.tax_accumulated = x[5];
        // Points into buf, which the next share overwrites; a sink that keeps the name must copy
        // it.
        am.name = std::string_view(buf.data() + at, n);
        at += n;
        if (!sink.Asset(am)) return stop_all("прогноз не записывается: " + velt::Cp866ToUtf8(velt::SystemErrorText(errno)));
      }
    }
    if (opt.progress) opt.progress(label, m + 1);
  }
  std::string failure;
  // The closing message is taken from all shares even after a failure; the first failure in record
  // order is the one reported.
  for (Child& c : children) {
    char kind = 0;
    if (!Take(c.pipe, &kind) || kind != 'E') {
      failure = "часть прогноза остановилась без объяснения";
      continue;
    }
    char ok = 0;
    uint32_t len = 0;
    std::string why;
    if (Take(c.pipe, &ok) && Take(c.pipe, &len)) {
      why.resize(len);
      ReadFull(c.pipe, why.data(), len);
    }
    if (!ok && failure.empty()) failure = why.empty() ? "часть прогноза не удалась" : why;
  }
  for (Child& c : children) {
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    ::close(c.pipe);
    ::close(c.data);
  }
  // By now the sink has received all the months, so the caller must go by the result and not by
  // what the sink holds.
  if (!failure.empty()) return Failed(failure);
  out.ok = true;
  return out;
}

}  // namespace velt::tools
