#include "reports/print_engine.h"

#include <exception>

#include "runtime/console/key_codes.h"
#include "runtime/console/printer.h"
#include "runtime/expr/builtins.h"
#include "runtime/platform/cp866.h"
#include "ui/dialogs/dialogs.h"

namespace velt {

namespace {

constexpr int kFaultBits = printer_status::kIoError | printer_status::kOutOfPaper;

struct PrintJobDepth {
  int depth = 0;
  int finished = 0;  // jobs written to their end
  bool abandoned = false;
};

// The Esc check before output: a waiting key is taken; only Esc stops.
bool EscPressed(Context& ctx) { return ctx.console().PollKey() == key::kEsc; }

// Ends the job. A document that cannot be written (a PDF on a full disk) is
// a printer fault like any other: "Да" tries again, "Нет" drops the job.
// `may_ask` is false while an error unwinds the report: the job is then
// written if it can be, without a question.
bool FinishJob(Context& ctx, bool may_ask) {
  Printer& printer = ctx.console().printer();
  while (!printer.EndJob()) {
    if (!may_ask || !MPRNERROR(ctx)) {
      printer.DiscardJob();
      ctx.State<PrintJobDepth>().abandoned = true;
      return false;
    }
  }
  ++ctx.State<PrintJobDepth>().finished;
  return true;
}

bool EndJobOutsideReports(Context& ctx) {
  return ctx.State<PrintJobDepth>().depth != 0 || FinishJob(ctx, true);
}

}  // namespace

PrintJob::PrintJob(Context& ctx) : ctx_(ctx) { ++ctx_.State<PrintJobDepth>().depth; }

PrintJob::~PrintJob() {
  if (--ctx_.State<PrintJobDepth>().depth != 0) return;
  try {
    FinishJob(ctx_, std::uncaught_exceptions() == 0);
  } catch (...) {
    // The question itself failed: the job cannot be written and is dropped.
    ctx_.console().printer().DiscardJob();
  }
}

PrintNotice::PrintNotice(Context& ctx) : ctx_(ctx) {
  PrintJobDepth& d = ctx_.State<PrintJobDepth>();
  d.finished = 0;
  d.abandoned = false;
}

PrintNotice::~PrintNotice() {
  const PrintJobDepth& d = ctx_.State<PrintJobDepth>();
  if (d.finished == 0 || d.abandoned || std::uncaught_exceptions() != 0) return;
  try {
    WARNWRITE(ctx_, "Печать окончена"_cp);
  } catch (...) {
    // The notice is no reason to stop the program.
  }
}

bool QUESPRINT(Context& ctx) { return FRAGEN(ctx, "", "Печатать?"_cp); }

bool MPRNERROR(Context& ctx) { return FRAGEN(ctx, "", "Принтер не готов... Повторить?"_cp); }

bool PRINTCHAR(Context& ctx, char byte) {
  if (EscPressed(ctx)) return false;
  std::size_t sent = 0;
  int status = ctx.console().printer().PrintRun(std::string_view(&byte, 1), &sent);
  return !(status & kFaultBits) && sent == 1;
}

bool MPRINTS(Context& ctx, std::string_view text) {
  Printer& printer = ctx.console().printer();
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    if (end - at > kPrintRun) end = at + kPrintRun;
    bool ok = false;
    if (!EscPressed(ctx)) {
      std::size_t sent = 0;
      int status = printer.PrintRun(text.substr(at, end - at), &sent);
      at += sent;
      ok = !(status & kFaultBits);
    }
    if (!ok && !MPRNERROR(ctx)) {
      EndJobOutsideReports(ctx);
      ctx.State<PrintJobDepth>().abandoned = true;
      return false;
    }
  }
  return EndJobOutsideReports(ctx);
}

void RegisterPrintEngineFunctions(FunctionTable& t) {
  t.Register("QUESPRINT", [](Context& c, Args) { return Value::Bool(QUESPRINT(c)); });
  t.Register("MPRNERROR", [](Context& c, Args) { return Value::Bool(MPRNERROR(c)); });
  t.Register("PRINTCHAR", [](Context& c, Args a) {
    const std::string& s = builtin::Text(a, 0, "PRINTCHAR");
    return Value::Bool(PRINTCHAR(c, s.empty() ? '\0' : s[0]));
  });
  t.Register("MPRINTS", [](Context& c, Args a) {
    return Value::Bool(MPRINTS(c, builtin::Text(a, 0, "MPRINTS")));
  });
}

}  // namespace velt
