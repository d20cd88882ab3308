// Invariants of one evaluation of any text, shared by the random test and the
// fuzz target: the save stack is empty again, the error is reported exactly
// once and only with TOKENERROR, the value is 0 after an error, variables made
// by targets are gone, and the scanner reaches the end within the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formula/formula_engine.h"
#include "formula/formula_scanner.h"
#include "runtime/expr/context.h"

namespace velt {

// Names the harnesses never define: a target may create them only for the
// time of one evaluation.
inline constexpr std::string_view kScratchNames[] = {"A", "B", "C", "X1", "TMP"};

// Returns "" when every invariant holds, else what broke.
inline std::string CheckFormula(Context& ctx, FormulaEngine& engine,
                                RecordingFormulaErrorSink& sink, std::string_view text) {
  sink.reports.clear();
  const std::size_t depth = ctx.vars().depth();
  const Value v = engine.FORMULA(text);
  if (engine.STACKTOP() != 0) return "save stack not empty";
  if (ctx.vars().depth() != depth) return "variable scope left open";
  for (std::string_view n : kScratchNames)
    if (ctx.vars().Find(n) != nullptr) return "target variable survived: " + std::string(n);
  const Value* te = ctx.vars().Find("TOKENERROR");
  if (te == nullptr || !te->is_bool() || te->log() != engine.TOKENERROR())
    return "TOKENERROR not written";
  if (!v.is_num()) return "value not numeric";
  const std::size_t end = text.substr(0, text.find('\0')).size();
  if (engine.TOKENERROR()) {
    if (sink.reports.size() != 1) return "error not reported once";
    if (v.num() != 0) return "value not 0 after an error";
    const int pos = sink.reports[0].position;
    if (pos < 0 || static_cast<std::size_t>(pos) > end + 1) return "position out of the text";
  } else if (!sink.reports.empty()) {
    return "report without an error";
  }

  FormulaScanner s;
  s.LOADFORMUL(text);
  for (std::size_t i = 0;; ++i) {
    if (i > end + 1) return "scanner does not reach the end";
    const std::string_view t = s.NEXTTOKEN();
    if (t.size() > FormulaScanner::kMaxToken) return "token too long";
    if (s.POSERROR() < 0 || static_cast<std::size_t>(s.POSERROR()) > end) return "scan overrun";
    if (s.NEXTTYPET() == tok::kEnd) break;
  }
  s.LOADFORMUL(text);
  while (!s.NEXTCOMMA()) {
  }
  if (static_cast<std::size_t>(s.POSERROR()) > end + 1) return "skip overrun";
  return "";
}

// The scanner's remembered tokens change nothing: the text evaluated with
// them (once to fill them, once from them) and without gives the same value,
// decimals, TOKENERROR and error report. Leaves the memo as it found it.
inline std::string CheckMemoAgrees(FormulaEngine& engine, RecordingFormulaErrorSink& sink,
                                   std::string_view text) {
  struct Outcome {
    double v;
    int dec;
    bool error;
    std::vector<RecordingFormulaErrorSink::Report> reports;
  };
  auto run = [&] {
    sink.reports.clear();
    const Value v = engine.FORMULA(text);
    return Outcome{v.num(), v.decimals(), engine.TOKENERROR(), sink.reports};
  };
  const bool was = engine.scanner().memo();
  engine.scanner().set_memo(false);
  const Outcome plain = run();
  engine.scanner().set_memo(true);
  const Outcome filling = run();
  const Outcome remembered = run();
  engine.scanner().set_memo(was);
  for (const Outcome* o : {&filling, &remembered}) {
    const bool same_value = (o->v == plain.v || (o->v != o->v && plain.v != plain.v));
    if (!same_value || o->dec != plain.dec) return "remembered tokens change the value";
    if (o->error != plain.error) return "remembered tokens change TOKENERROR";
    if (o->reports.size() != plain.reports.size()) return "remembered tokens change the report";
    for (std::size_t i = 0; i < o->reports.size(); ++i)
      if (o->reports[i].text != plain.reports[i].text ||
          o->reports[i].position != plain.reports[i].position ||
          o->reports[i].caret_col != plain.reports[i].caret_col)
        return "remembered tokens change the error window";
  }
  return "";
}

}  // namespace velt
