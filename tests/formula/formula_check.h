// Invariants of one evaluation of any text, shared by the random test and the
// fuzz target: the save stack is empty again, the error is reported exactly
// once and only with TOKENERROR, the value is 0 after an error, variables made
// by targets are gone, and the scanner reaches the end within the text.
#pragma once

#include <cstring>
#include <optional>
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

// One evaluation as seen from outside: value, width, decimals, TOKENERROR,
// the reports and what became of the variable Y, which a target may set.
// With `compiled`, the formula is evaluated through it (its text is `text`).
inline std::string FormulaOutcome(Context& ctx, FormulaEngine& engine,
                                  RecordingFormulaErrorSink& sink, std::string_view text,
                                  const Value* y, CompiledFormula* compiled = nullptr) {
  if (y != nullptr) ctx.vars().SetPublic("Y", *y);
  sink.reports.clear();
  const Value v = compiled != nullptr ? engine.FORMULA(*compiled) : engine.FORMULA(text);
  std::string out;
  if (v.is_num()) {
    uint64_t bits;
    const double x = v.num();
    std::memcpy(&bits, &x, sizeof bits);
    out = std::to_string(bits) + "/" + std::to_string(v.width()) + "/" +
          std::to_string(v.decimals());
  } else {
    out = std::string(1, v.TypeLetter());
  }
  out += engine.TOKENERROR() ? " error" : " clean";
  for (const auto& r : sink.reports)
    out += " [" + r.text + "@" + std::to_string(r.position) + "," + std::to_string(r.caret_col) + "]";
  const Value* after = ctx.vars().Find("Y");
  if (after != nullptr && after->is_num()) {
    uint64_t bits;
    const double x = after->num();
    std::memcpy(&bits, &x, sizeof bits);
    out += " Y=" + std::to_string(bits);
  }
  return out;
}

// The scanner's remembered tokens against a scan of each: the text evaluated
// without them, then twice with them (filled, then used), from the same Y.
// Returns "" when all three agree, else the outcomes.
inline std::string CompareTokenMemo(Context& ctx, FormulaEngine& engine,
                                    RecordingFormulaErrorSink& sink, std::string_view text) {
  const Value* found = ctx.vars().Find("Y");
  const std::optional<Value> y0 = found ? std::optional<Value>(*found) : std::nullopt;
  const Value* y = y0 ? &*y0 : nullptr;
  engine.scanner().set_memo(false);
  const std::string plain = FormulaOutcome(ctx, engine, sink, text, y);
  engine.scanner().set_memo(true);
  const std::string first = FormulaOutcome(ctx, engine, sink, text, y);
  const std::string again = FormulaOutcome(ctx, engine, sink, text, y);
  if (y != nullptr) ctx.vars().SetPublic("Y", *y);
  sink.reports.clear();
  if (first == plain && again == plain) return "";
  return "scanned: " + plain + "; remembered: " + first + " / " + again;
}

// A compiled formula against its text: evaluated as text, then twice through
// one CompiledFormula (compiled, then run again), from the same Y. Returns ""
// when all three agree, else the outcomes.
inline std::string CompareCompiled(Context& ctx, FormulaEngine& engine,
                                   RecordingFormulaErrorSink& sink, std::string_view text) {
  const Value* found = ctx.vars().Find("Y");
  const std::optional<Value> y0 = found ? std::optional<Value>(*found) : std::nullopt;
  const Value* y = y0 ? &*y0 : nullptr;
  const std::string parsed = FormulaOutcome(ctx, engine, sink, text, y);
  CompiledFormula compiled{std::string(text)};
  const std::string first = FormulaOutcome(ctx, engine, sink, text, y, &compiled);
  const std::string again = FormulaOutcome(ctx, engine, sink, text, y, &compiled);
  if (y != nullptr) ctx.vars().SetPublic("Y", *y);
  sink.reports.clear();
  if (first == parsed && again == parsed) return "";
  return "parsed: " + parsed + "; compiled: " + first + " / " + again;
}

}  // namespace velt
