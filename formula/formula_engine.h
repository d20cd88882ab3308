// The evaluator of calculation formulas.
//
// Language (texts reach it in capitals, without blanks, see TRANSLATE):
//   formula   -> statement { ";" statement }      value: the last statement's
//   statement -> [ NAME "=" ] expression
//   expression-> operands joined by + - (weakest, left), * / (left), ^ (right;
//                its exponent extends over a following product: 2^2*3 = 2^6)
//   operand   -> number | NAME | "(" expression ")" | FN( expression )
//              | IIF( c , a , b )  (a when c <= 0, else b)
//              | CASE( c , a , b ) (a when c = 0, else b)
//   FN        -> INT INR ABS EXP LOG SQRT SQR
// A NAME reads a numeric field of the current work area, else a numeric
// memory variable; a logical field reads 1 (true) or 0 (false), so
// IIF(IN_SERVICE,0,X) is 0 for an asset out of service (a logical variable
// is no number, as before). Names begin with
// a capital and go on with capitals, digits and underscores. A target NAME= assigns the visible memory variable of that
// name, or creates one that vanishes when the formula has been evaluated; it
// never writes a field. The untaken argument of a conditional is skipped by
// counting parentheses and never examined.
//
// The parser evaluates while it parses and builds nothing: it pulls tokens
// from the scanner and keeps the running result, pending operator and state of
// each open level on a fixed save stack of MAXSTACK (50) entries. A formula is
// parsed anew at every evaluation.
//
// Errors: every fault sets TOKENERROR; each open level then returns at its
// next check (an enclosing level still reads the token after its operand, so
// the position reported can lie a token or two beyond the fault). FORMULA then
// shows the error window through the FormulaErrorSink (PARSEERROR) and yields
// 0. TOKENERROR stays as the last evaluation left it; the next FORMULA starts
// afresh with an empty save stack.
//
// The public memory variable TOKENERROR (logical) is what callers test after
// FORMULA; INITFORMUL creates it and MAXSTACK. The save stack and the scanner
// are typed state of this object, and so are the work variables that targets
// create: nothing but the formula's own names can read them while they live,
// so they behave as memory variables private to FORMULA without the cost of
// a variable scope per evaluation. Not re-entrant: one formula at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "formula/formula_error_sink.h"
#include "formula/formula_program.h"
#include "formula/formula_scanner.h"
#include "runtime/value/value.h"

namespace velt {

class Context;

class FormulaEngine {
 public:
  static constexpr int kMaxStack = 50;

  // The console sink is used until set_error_sink installs another. The
  // engine makes itself the one FormulaEngineOf(ctx) returns, until it is
  // destroyed.
  explicit FormulaEngine(Context& ctx);
  ~FormulaEngine();
  FormulaEngine(const FormulaEngine&) = delete;
  FormulaEngine& operator=(const FormulaEngine&) = delete;

  // Creates the public variables MAXSTACK (50) and TOKENERROR (.F.) and
  // empties the save stack. Called once at start-up.
  void INITFORMUL();

  // Evaluates `text` with the current work area and variables. Returns the
  // value of the last statement (a number carrying the decimals its arithmetic
  // gave), or 0 after an error, which has then been shown. Sets TOKENERROR.
  Value FORMULA(std::string_view text);
  // The same for a formula evaluated over many records: its program runs
  // (compiled at the first call and whenever another table is open in the
  // current area); whatever the program does not decide is evaluated as
  // FORMULA(f.text()) does, with its errors and windows.
  Value FORMULA(CompiledFormula& f);

  // One level of the parser over the loaded text; the running result of the
  // level. Used by FORMULA; callable by name for completeness.
  Value PARSE();
  // Save and restore the current level (result, operator, state). A save
  // refused because the stack is full sets the error; its restore does nothing.
  void PUSHF();
  void POPF();
  // Reports the current error position through the sink.
  void PARSEERROR();

  // Outcome of the last FORMULA (the value of TOKENERROR it wrote).
  bool TOKENERROR() const { return error_; }
  int STACKTOP() const { return stack_top_; }
  FormulaScanner& scanner() { return scanner_; }

  // Non-owning; nullptr restores the console sink. REQUIRES: `sink` outlives
  // this engine or is replaced first.
  void set_error_sink(FormulaErrorSink* sink);
  // The sink in use (the console one unless another was set).
  FormulaErrorSink* error_sink() const { return sink_; }

 public:
  using Num = FormulaNum;

 private:
  Num Parse();
  Num OpenLevel(int state);
  bool Operand();
  bool ReadName(std::string_view name, Num* out);
  void Assign(std::string_view name, Num value);
  void WriteTokenError();
  // False when the run meets a fault; nothing has then been changed.
  bool RunProgram(const FormulaProgram& p, Num* out);

  Context& ctx_;
  FormulaScanner scanner_;
  ConsoleFormulaErrorSink console_sink_;
  FormulaErrorSink* sink_;

  // The private variables of one FORMULA call, shared by all its levels.
  std::string formula_;  // the text as received
  int curtypet_ = tok::kEnd;
  Num curvalue_;
  Num curresul_;
  int curopera_ = 1;
  int curstate_ = 0;
  bool error_ = false;

  // The save stack (entries 1..stack_top_ used, index 0 unused).
  Num resul_[kMaxStack + 1];
  int opera_[kMaxStack + 1] = {};
  int state_[kMaxStack + 1] = {};
  int stack_top_ = 0;
  int refused_ = 0;  // saves refused for lack of room, still to be restored

  // Work variables created by targets of the formula being evaluated.
  struct WorkVar {
    char name[FormulaScanner::kMaxName];
    int len;
    Num value;
    std::string_view view() const { return std::string_view(name, static_cast<std::size_t>(len)); }
  };
  std::vector<WorkVar> work_;

  // Assignments of a program's run, written to memory variables at its end.
  struct Pending {
    int32_t name;  // in the program's names
    Num value;
    bool existing;  // a visible memory variable of that name was there
  };
  std::vector<Pending> pending_;
};

// The engine of `ctx` (the one constructed last over it), for the callers of
// FORMULA: the calculation, the month switch, the calculator.
// REQUIRES: an engine over `ctx` exists (it throws std::logic_error if not).
FormulaEngine& FormulaEngineOf(Context& ctx);
FormulaEngine* FindFormulaEngine(Context& ctx);  // nullptr when none

}  // namespace velt
