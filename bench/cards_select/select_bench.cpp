// Times the selection work of the journal over N assets of the standard
// installation: applying a stored selection (INITFILTER) and walking the
// filtered journal, the selection dialog stored anew, range marking and the
// removal of the marks, the search with and without an index, and the
// deletion of marked assets with their postings. Each figure is printed with
// its peer: the same walk without a selection, so the ratio shows what the
// condition costs per record.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "cards/delete_velt.h"
#include "cards/filter_apply.h"
#include "cards/filter_dialog.h"
#include "cards/select_find.h"
#include "cards/select_functions.h"
#include "cards/select_marks.h"
#include "core/config.h"
#include "core/core_functions.h"
#include "core/period.h"
#include "core/start_up.h"
#include "dictionaries/dict_lookup.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "tools/install/installer.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

using namespace velt;

namespace {

void Must(const Status& s) {
  if (!s.ok()) {
    std::fprintf(stderr, "%s %s\n", s.info().description.c_str(), s.info().filename.c_str());
    std::exit(1);
  }
}

double Time(const std::function<void()>& fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int Walk(WorkArea& a) {
  int n = 0;
  Must(a.GoTop());
  while (!a.Eof()) {
    ++n;
    Must(a.Skip(1));
  }
  return n;
}

void Put(WorkArea& a, const char* field, const Value& v) { Must(a.Put(a.FieldIndex(field), v)); }

void Num(WorkArea& a, const char* field, double x) {
  const FieldDesc& f = a.Field(a.FieldIndex(field));
  Put(a, field, Value::Num(x, f.width, f.decimals));
}

// A figure is only worth printing when the step did its work: its keys were
// all read (none left over to shift the next step) and it changed what it
// should have.
void Expect(bool ok, const char* what, HeadlessBackend& screen) {
  if (ok && screen.ScriptEmpty() && screen.exhausted_count() == 0) return;
  std::fprintf(stderr, "benchmark step did not do its work: %s (keys left: %s, waits on none: %d)\n",
               what, screen.ScriptEmpty() ? "no" : "yes", screen.exhausted_count());
  std::exit(1);
}

// Types a value into a field of `width` characters: a value that fills the
// field ends the input by itself, so Enter is added only when it does not.
void TypeInto(HeadlessBackend& screen, const std::string& text, std::size_t width) {
  screen.PushText(text);
  if (text.size() < width) screen.PushKeys({key::kEnter});
}

void Report(const char* what, double seconds, double peer = 0) {
  if (peer > 0)
    std::printf("  %-46s %9.3f ms   x%.2f of its peer\n", what, seconds * 1e3, seconds / peer);
  else
    std::printf("  %-46s %9.3f ms\n", what, seconds * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  char tmpl[] = "/tmp/velt_select_bench_XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  install::InstallOptions opt;
  opt.sources = VELT_INSTALL_SOURCES;
  opt.target = dir.string();
  opt.samples = false;
  install::InstallResult installed;
  Must(install::Install(opt, &installed));
  const std::filesystem::path period = dir / installed.period;

  auto owned = std::make_unique<HeadlessBackend>();
  HeadlessBackend& screen = *owned;
  Context ctx(std::move(owned));
  ctx.areas().set_working_dir(dir.string());
  int errors = 0;
  ctx.set_error_handler([&](Context&, const ErrorInfo&) {
    ++errors;
    return ErrorResult{};
  });
  RegisterFormatFunctions(ctx.functions());
  RegisterDialogFunctions(ctx.functions());
  InstallCore(ctx);
  RegisterDictionaryFunctions(ctx.functions());
  InstallSelection(ctx);

  // The register: divisions 1..6, species 1..8, one asset in seven out of
  // service, names from a few hundred kinds; two postings per asset.
  double write_s = Time([&] {
    WorkArea& a = ctx.areas().area(10);
    Must(a.Use((period / "velt.dbf").string()));
    const std::string kind(" Станок "_cp.substr(1));
    for (int i = 1; i <= n; ++i) {
      Must(a.AppendBlank());
      Num(a, "NUMBER", i);
      Put(a, "NAME", Value::Char(kind + std::to_string(i % 397)));
      Num(a, "DIVISION", 1 + i % 6);
      Num(a, "SPECIES", 1 + i % 8);
      Put(a, "IN_SERVICE", Value::Bool(i % 7 != 0));
      Put(a, "DATE_IN", Value::DateV(Date::FromYmd(1990 + i % 30, 1 + i % 12, 1)));
      Num(a, "NORMA", (i % 20) * 0.5);
    }
    Must(a.Use((period / "oborot.dbf").string()));
    for (int i = 1; i <= n; ++i) {
      for (int deb : {20, 26}) {
        Must(a.AppendBlank());
        Num(a, "NUMBER", i);
        Num(a, "DEBET", deb);
        Num(a, "KREDIT", 2);
        Num(a, "SUMMA", i * 0.01);
      }
    }
    a.Close();
  });

  double start_s = Time([&] {
    INITSETS(ctx);
    INITVARS(ctx);
    INITCOLOR(ctx, Value::Char(""));
    INITPMSG(ctx);
    INITMENU(ctx);
    INITCONFIG(ctx);
    ctx.vars().SetPublic("CUR_PATH", Value::Char(dir.string()));
    SetUpPeriodDirectory(ctx, true);
    CREATEDBF(ctx);
    OPENDBF(ctx);
    CREATENTX(ctx, false);
    OPENNTX(ctx);
  });
  std::printf("assets: %d, postings: %d (written in %.2f s; start-up with indexes %.2f s)\n", n,
              2 * n, write_s, start_s);

  WorkArea& assets = ctx.areas().area(1);
  WorkArea& config = ctx.areas().area(9);
  auto store = [&](const std::string& cond) {
    Must(config.Put(config.FieldIndex("L_FILTER"), Value::Char(cond)));
  };

  int all = 0, some = 0;
  double plain = Time([&] { all = Walk(assets); });
  Report("journal pass without a selection (peer)", plain);
  store("DIVISION=2.and.(IN_SERVICE)");
  double apply = Time([&] { INITFILTER(ctx); });
  Report("INITFILTER: apply a stored selection", apply);
  double filtered = Time([&] { some = Walk(assets); });
  Report("journal pass under DIVISION=2.and.(IN_SERVICE)", filtered, plain);
  std::printf("    %d of %d assets visible\n", some, all);
  Expect(all == n && some > 0 && some < all, "INITFILTER", screen);

  // The dialog left with Esc: read back, built, stored anew and applied.
  screen.PushKeys({key::kEsc});
  double dialog = Time([&] {
    double y = 12, x = 39;
    INPFILTER(ctx, y - 3, x - 20, y + 6, x + 20);
    Walk(assets);
  });
  Report("INPFILTER (Esc) + pass under the new selection", dialog, plain);
  Expect(true, "INPFILTER", screen);

  store("");
  INITFILTER(ctx);
  // Range marking on NAME (one scan), then the removal of those marks.
  const int name_column = 3;
  screen.PushText("Станок 1"_cp);
  screen.PushKeys({key::kEnter});
  screen.PushText("Станок 3"_cp);
  screen.PushKeys({key::kEnter});
  double mark = Time([&] { SELEKT(ctx, true, name_column, 9, 9, 15, 69); });
  const Value* marks = ctx.vars().Find("MARK");
  Report("SELEKT: mark a range of NAME", mark, plain);
  std::printf("    %ld marked\n", static_cast<long>(marks->num()));
  Expect(marks->num() > 0, "SELEKT", screen);
  double recall = Time([&] { MARKRECALL(ctx); });
  Report("MARKRECALL", recall, plain);
  Expect(ctx.vars().Find("MARK")->num() == 0, "MARKRECALL", screen);

  // Searches: NUMBER through its index, DEBET (no index) by a scan.
  Must(assets.SetOrder(2));
  const int wanted = n - 5;
  const int number_width = assets.Field(assets.FieldIndex("NUMBER")).width;
  TypeInto(screen, std::to_string(wanted), static_cast<std::size_t>(number_width));
  Must(assets.GoTop());
  double seek = Time([&] { FINDVELT(ctx, 2, 10, 9, 14, 69); });
  Report("FINDVELT through the NUMBER index", seek);
  Expect(assets.GetNum(assets.FieldIndex("NUMBER")) == wanted, "FINDVELT (index)", screen);
  screen.PushText("1");
  screen.PushKeys({key::kEnter, key::kEnter});  // the miss warning waits for a key
  const uint32_t before_miss = assets.RecNo();
  double scan = Time([&] { FINDVELT(ctx, 4, 10, 9, 14, 69); });
  Report("FINDVELT without an index (a miss: whole table)", scan, plain);
  Expect(assets.RecNo() == before_miss, "FINDVELT (scan, a miss)", screen);

  // Deletion of 1% of the assets with their postings.
  Must(assets.SetOrder(0));
  int marked = 0;
  for (uint32_t r = 1; r <= assets.RecCount(); r += 100, ++marked) {
    Must(assets.Goto(r));
    Must(assets.Delete());
  }
  ctx.vars().Assign("MARK", Value::Int(marked));
  screen.PushText("Д"_cp);
  double del = Time([&] { DELVELT(ctx); });
  Report("DELVELT: 1% marked, with their postings", del, plain);
  std::printf("    %u assets left\n", assets.RecCount());
  Expect(assets.RecCount() == static_cast<uint32_t>(n - marked), "DELVELT", screen);
  std::printf("errors reported: %d\n", errors);

  ctx.areas().CloseAll();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return errors == 0 ? 0 : 1;
}
