#include "runtime/error/errorsys.h"

#include <iostream>
#include <string_view>
#include <vector>

#include "runtime/platform/cp866.h"
#include "runtime/platform/termination.h"
#include "runtime/value/number_rules.h"

namespace velt {

namespace {

constexpr std::string_view kQuit = "Завершить"_cp;
constexpr std::string_view kRetry = "Повторить"_cp;
constexpr std::string_view kSkip = "Пропустить"_cp;
constexpr std::string_view kError = "Ошибка "_cp;
constexpr std::string_view kWarning = "Предупреждение "_cp;
constexpr std::string_view kDosCode = "Код DOS-ошибки: "_cp;
constexpr std::string_view kCalledFrom = "Вызов из"_cp;

// A run of Esc presses this long is taken as "no choice": with scripted input
// that has run dry the alert would otherwise be shown for ever.
constexpr int kMaxEmptyChoices = 1000;

std::string NumText(int n) { return std::to_string(n); }

// Element `i` (1-based) of an error array, or NIL.
const Value& Element(const Value& v, std::size_t i, const Value& nil) {
  if (!v.is_array() || v.array()->items.size() < i) return nil;
  return v.array()->items[i - 1];
}

[[noreturn]] void EndProgram(Context& ctx, const ErrorInfo& e, std::string message,
                             std::ostream* report) {
  if (e.os_code != 0) message += " (" + std::string(kDosCode) + NumText(e.os_code) + ") ";
  std::string text = "\n" + message;
  const std::vector<CallFrame>& stack = ctx.call_stack();
  for (std::size_t i = stack.size(); i-- > 0;) {
    if (stack[i].name.empty()) break;
    text += "\n" + std::string(kCalledFrom) + " " + stack[i].name + "(" + NumText(stack[i].line) +
            ")  ";
  }
  text += "\n";
  // Nothing written may be lost: the tables are closed before the report.
  // What closing cannot write joins the report: handed to the handler it
  // would raise an alert whose answer ends here again, for ever.
  std::string close_faults;
  ExpressionHooks hooks = ctx.areas().hooks();
  hooks.report_close_error = [&close_faults](const ErrorInfo& f) {
    close_faults += ERRORMESSA(f);
    if (f.os_code != 0) close_faults += " (" + std::string(kDosCode) + NumText(f.os_code) + ")";
    close_faults += "\n";
  };
  ctx.areas().set_hooks(std::move(hooks));
  ctx.areas().CloseAll();
  ctx.console().backend().Shutdown();
  std::ostream& out = report ? *report : std::cerr;
  out << Cp866ToUtf8(text + close_faults);
  out.flush();
  throw ProgramExit{1};
}

}  // namespace

std::string ERRORMESSA(const ErrorInfo& e) {
  std::string m(e.severity > 1 ? kError : kWarning);
  // The fields of the C++ error object always have their types; an empty
  // subsystem stands for one that was not given.
  m += e.subsystem.empty() ? std::string("???") : e.subsystem;
  m += "/" + NumText(e.sub_code);
  m += "  " + e.description;
  if (!e.filename.empty())
    m += ": " + e.filename;
  else if (!e.operation.empty())
    m += ": " + e.operation;
  return m;
}

std::string ERRORMESSA(const Value& error) {
  const Value nil;
  auto at = [&](std::size_t i) -> const Value& { return Element(error, i, nil); };
  const Value& severity = at(3);
  std::string m(severity.is_num() && severity.num() <= 1 ? kWarning : kError);
  m += at(4).is_char() ? at(4).str() : std::string("???");
  m += at(5).is_num() ? "/" + NumText(static_cast<int>(at(5).num())) : std::string("/???");
  if (at(6).is_char()) m += "  " + at(6).str();
  if (at(7).is_char() && !at(7).str().empty())
    m += ": " + at(7).str();
  else if (at(8).is_char() && !at(8).str().empty())
    m += ": " + at(8).str();
  return m;
}

ErrorResult DEFERROR(Context& ctx, const ErrorInfo& e, std::ostream* report) {
  if (e.gen_code == gen::kZeroDiv)
    return ErrorResult{ErrorResult::Action::kDefault, Value::Num(0, 0)};
  if ((e.gen_code == gen::kOpen && e.os_code == kOsSharingViolation && e.can_default) ||
      (e.gen_code == gen::kAppendLock && e.can_default)) {
    ctx.areas().set_net_err(true);
    return ErrorResult{ErrorResult::Action::kDefault, Value::Bool(false)};
  }
  std::string message = ERRORMESSA(e);
  std::vector<std::string> options{std::string(kQuit)};
  if (e.can_retry) options.emplace_back(kRetry);
  if (e.can_default) options.emplace_back(kSkip);
  std::string shown = message;
  if (e.os_code != 0) shown += ";(" + std::string(kDosCode) + NumText(e.os_code) + ")";
  int choice = 0;
  for (int tries = 0; choice == 0 && tries < kMaxEmptyChoices; ++tries) {
    try {
      choice = ctx.console().Alert(shown, options);
    } catch (const ProgramExit&) {
      throw;
    } catch (const TerminationSignal&) {
      throw;  // the tables are closed where it is caught
    } catch (const EvalError& nested) {
      // A fault raised while the alert is up (by a hot key's action) is
      // handled the same way; then this alert is shown again.
      DEFERROR(ctx, nested.info(), report);
      choice = 0;
    } catch (...) {
      choice = -1;  // no value: as if nothing was chosen
    }
  }
  if (choice >= 1 && choice <= static_cast<int>(options.size())) {
    // The options are told apart by their text: which of them are offered
    // depends on the fault.
    const std::string& chosen = options[choice - 1];
    if (chosen == kRetry) return ErrorResult{ErrorResult::Action::kRetry, Value::Bool(true)};
    if (chosen == kSkip) return ErrorResult{ErrorResult::Action::kDefault, Value::Bool(false)};
  }
  EndProgram(ctx, e, std::move(message), report);
}

void ERRORSYS(Context& ctx, std::ostream* report) {
  ctx.set_error_handler(
      [report](Context& c, const ErrorInfo& e) { return DEFERROR(c, e, report); });
}

Value ErrorToValue(const ErrorInfo& e) {
  Value v = Value::NewArray(10);
  auto& it = v.array()->items;
  it[0] = Value::Int(e.gen_code);
  it[1] = Value::Int(e.os_code);
  it[2] = Value::Int(e.severity);
  it[3] = Value::Char(e.subsystem);
  it[4] = Value::Int(e.sub_code);
  it[5] = Value::Char(e.description);
  it[6] = Value::Char(e.filename);
  it[7] = Value::Char(e.operation);
  it[8] = Value::Bool(e.can_default);
  it[9] = Value::Bool(e.can_retry);
  return v;
}

ErrorInfo ErrorFromValue(const Value& v) {
  const Value nil;
  auto num = [&](std::size_t i) {
    const Value& x = Element(v, i, nil);
    return x.is_num() ? static_cast<int>(x.num()) : 0;
  };
  auto text = [&](std::size_t i) {
    const Value& x = Element(v, i, nil);
    return x.is_char() ? x.str() : std::string();
  };
  auto flag = [&](std::size_t i) {
    const Value& x = Element(v, i, nil);
    return x.is_bool() && x.log();
  };
  ErrorInfo e;
  e.gen_code = num(1);
  e.os_code = num(2);
  e.severity = Element(v, 3, nil).is_num() ? num(3) : 2;
  e.subsystem = text(4);
  e.sub_code = num(5);
  e.description = text(6);
  e.filename = text(7);
  e.operation = text(8);
  e.can_default = flag(9);
  e.can_retry = flag(10);
  return e;
}

void RegisterErrorFunctions(Context& ctx) {
  FunctionTable& t = ctx.functions();
  t.Register("ERRORSYS", [](Context& c, Args) {
    ERRORSYS(c);
    return Value();
  });
  t.Register("DEFERROR", [](Context& c, Args a) {
    ErrorResult r = DEFERROR(c, ErrorFromValue(a.empty() ? Value() : a[0]));
    return r.action == ErrorResult::Action::kRetry ? Value::Bool(true) : r.value;
  });
  t.Register("ERRORMESSA",
             [](Context&, Args a) { return Value::Char(ERRORMESSA(a.empty() ? Value() : a[0])); });
}

}  // namespace velt
