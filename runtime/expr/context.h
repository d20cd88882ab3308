// The runtime context: owns the work areas, the variables, the function table,
// the evaluator, the console, the settings, the clock and the error handler.
// There are no hidden globals; a test makes a fresh Context with a headless
// backend and a directory of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/evaluator.h"
#include "runtime/expr/function_table.h"
#include "runtime/expr/variables.h"
#include "runtime/table/work_areas.h"
#include "runtime/value/date.h"
#include "runtime/value/error_info.h"

namespace velt {

// SET-style run-time settings.
struct Settings {
  DateSettings dates;         // SET DATE / CENTURY / EPOCH
  int decimals = 2;           // SET DECIMALS: decimals of a division
  bool exact = false;         // SET EXACT: "=" on strings compares whole texts
  bool soft_seek = false;     // SET SOFTSEEK
  bool hide_deleted = false;  // SET DELETED
  bool menu_wrap = false;     // SET WRAP
  bool scoreboard = true;     // SET SCOREBOARD
  bool console_on = true;     // SET CONSOLE
  bool insert_mode = false;   // READINSERT: shared by field editing and the memo editor
};

// What the error handler decided for a fault.
struct ErrorResult {
  enum class Action { kDefault, kRetry } action = Action::kDefault;
  Value value;  // the operation's result on kDefault (false, 0, ...)
};
// Installed by ERRORSYS; ending the program is done by throwing ProgramExit.
using ErrorHandlerFn = std::function<ErrorResult(Context&, const ErrorInfo&)>;

struct CallFrame {
  std::string name;  // procedure or function name, canonical (upper case, ten letters)
  int line = 0;
};

class Context {
 public:
  explicit Context(std::unique_ptr<ScreenBackend> backend);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  WorkAreas& areas() { return areas_; }
  WorkArea& area() { return areas_.current(); }
  Variables& vars() { return vars_; }
  FunctionTable& functions() { return functions_; }
  Evaluator& eval() { return *evaluator_; }
  Console& console() { return *console_; }
  Settings& settings() { return settings_; }

  // Today's date; tests replace the clock.
  Date Today() const { return clock_(); }
  void set_clock(std::function<Date()> clock) { clock_ = std::move(clock); }

  // --- Errors -----------------------------------------------------------------
  // Typical use:
  //   Value v = ctx.EvalText(column_text);                  // faults: handler
  //   Value w = ctx.Protect([&] { return MyFunction(ctx); });
  //   if (!ctx.Check([&] { return area.Use(name); })) return;  // handler said skip
  // A native function reports a fault by throwing EvalError (ThrowEval); it
  // is caught by the nearest Protect/EvalText, or by the key/condition
  // callables of Evaluator::KeyOf/ConditionOf.
  void set_error_handler(ErrorHandlerFn h) { handler_ = std::move(h); }
  const ErrorHandlerFn& error_handler() const { return handler_; }
  // Hands a fault to the handler. Without one installed: the default result.
  // May throw ProgramExit.
  ErrorResult RaiseError(const ErrorInfo& e);
  // Runs a table-engine operation, retrying while the handler says so. Returns
  // true when it finally succeeded, false when the handler chose the default.
  bool Check(const std::function<Status()>& op);
  // Runs `body`; an EvalError thrown inside goes to the handler (retry runs
  // body again). Returns the body's value, or the handler's default value.
  Value Protect(const std::function<Value()>& body);
  // Evaluates a text under Protect.
  Value EvalText(std::string_view text);

  // --- Procedures ----------------------------------------------------------------
  const std::vector<CallFrame>& call_stack() const { return call_stack_; }

  // --- Typed state of the application's libraries ------------------------------
  // C++ state that has no memvar form (the journal's key table, say): one
  // object per type T (default-constructible), made on first use and owned by
  // the context for its whole life.
  template <class T>
  T& State() {
    std::shared_ptr<void>& slot = states_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }

 private:
  friend class ProcScope;
  std::string rebuild_screen_;  // under the notice of an index rebuilt at open
  Settings settings_;
  WorkAreas areas_;
  Variables vars_;
  FunctionTable functions_;
  std::unique_ptr<Console> console_;
  std::unique_ptr<Evaluator> evaluator_;
  ErrorHandlerFn handler_;
  std::function<Date()> clock_;
  std::vector<CallFrame> call_stack_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

// A running procedure: pushes a call frame and a private-variable scope, pops
// both on every way out (exceptions included).
//   ProcScope proc(ctx, "JOURFUNC", __LINE__);
//   proc.Private("OLD_COLOR", Value::Char(...));
class ProcScope {
 public:
  ProcScope(Context& ctx, std::string_view name, int line = 0);
  ~ProcScope();
  ProcScope(const ProcScope&) = delete;
  ProcScope& operator=(const ProcScope&) = delete;
  void Private(std::string_view name, Value v = Value());
  void set_line(int line);

 private:
  Context& ctx_;
  std::size_t mark_;
  std::size_t frame_;
};

}  // namespace velt
