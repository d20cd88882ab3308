#include "runtime/expr/context.h"

#include <chrono>
#include <ctime>
#include <exception>

#include "runtime/expr/builtins.h"
#include "runtime/expr/messages.h"

namespace velt {

namespace {

Date SystemToday() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return Date::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

}  // namespace

Context::Context(std::unique_ptr<ScreenBackend> backend)
    : console_(std::make_unique<Console>(std::move(backend), &settings_.dates)),
      evaluator_(std::make_unique<Evaluator>(*this)),
      clock_(SystemToday) {
  RegisterBuiltins(functions_);
  // Index files store their key text; reopening one compiles it here.
  ExpressionHooks hooks;
  hooks.compile_key = [this](const std::string& text, int area) -> KeyFn {
    try {
      evaluator_->Compile(text);
    } catch (const EvalError&) {
      return {};
    }
    return evaluator_->KeyOf(text, area);
  };
  hooks.field_bytes_key = [this](const std::string& text, int area) {
    return evaluator_->FieldBytesKeyOf(text, area);
  };
  hooks.report_close_error = [this](const ErrorInfo& e) {
    // Shown like any file error; closing goes on whatever the answer.
    try {
      RaiseError(e);
    } catch (...) {
    }
  };
  hooks.report_open_warning = [this](const ErrorInfo& w) {
    // The table is usable with the records really in the file: going on is
    // allowed, ending the program is the handler's other choice.
    ErrorInfo e = w;
    e.can_default = true;
    RaiseError(e);
  };
  hooks.report_damage = [this](const ErrorInfo& d) {
    ErrorInfo e = d;
    e.can_default = true;
    RaiseError(e);
  };
  hooks.index_rebuild = [this](const std::string& path, bool done) {
    // A box in the middle of the screen while an index is rebuilt at open.
    constexpr int kTop = 10, kBottom = 14, kLeft = 29, kRight = 49, kMiddle = 39;
    Console& con = *console_;
    if (!done) {
      rebuild_screen_ = con.SaveRect(kTop, kLeft, kBottom, kRight);
      con.DrawBox(kTop, kLeft, kBottom, kRight, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA ");
      con.Write(kTop, kMiddle - 5, msg::kSorting);
      std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
      if (name.size() > 19) name.resize(19);
      con.Write(kTop + 2, static_cast<int>(kMiddle - static_cast<double>(name.size()) / 2), name);
      con.Refresh();
    } else if (!rebuild_screen_.empty()) {
      con.RestoreRect(kTop, kLeft, kBottom, kRight, rebuild_screen_);
      rebuild_screen_.clear();
    }
  };
  areas_.set_hooks(std::move(hooks));
}

Context::~Context() {
  // Tables first: their keys refer to the evaluator.
  areas_.CloseAll();
  areas_.set_hooks({});
}

ErrorResult Context::RaiseError(const ErrorInfo& e) {
  if (!handler_) return ErrorResult{};
  // The handler is copied so that it may replace itself while running.
  ErrorHandlerFn h = handler_;
  return h(*this, e);
}

bool Context::Check(const std::function<Status()>& op) {
  for (;;) {
    Status s = op();
    if (s.ok()) return true;
    ErrorResult r = RaiseError(s.info());
    if (r.action != ErrorResult::Action::kRetry) return false;
  }
}

Value Context::Protect(const std::function<Value()>& body) {
  for (;;) {
    ErrorInfo info;
    try {
      return body();
    } catch (const EvalError& e) {
      info = e.info();
    } catch (const std::bad_alloc&) {
      info.gen_code = gen::kStrOverflow;
      info.subsystem = "BASE";
      info.description = std::string(msg::kStrOverflow);
      info.can_default = true;
    } catch (const std::exception& e) {
      // Nothing may leave the interpreter as a C++ exception.
      info.gen_code = gen::kNumErr;
      info.subsystem = "BASE";
      info.description = std::string(msg::kInternal);
      info.operation = e.what();
      info.can_default = true;
    }
    ErrorResult r = RaiseError(info);
    if (r.action != ErrorResult::Action::kRetry) return r.value;
  }
}

Value Context::EvalText(std::string_view text) {
  return Protect([&] { return evaluator_->Eval(text); });
}

ProcScope::ProcScope(Context& ctx, std::string_view name, int line)
    : ctx_(ctx), mark_(ctx.vars_.PushScope()), frame_(ctx.call_stack_.size()) {
  ctx.call_stack_.push_back(CallFrame{CanonicalName(name), line});
}

ProcScope::~ProcScope() {
  ctx_.vars_.PopScope(mark_);
  if (ctx_.call_stack_.size() > frame_) ctx_.call_stack_.resize(frame_);
}

void ProcScope::Private(std::string_view name, Value v) {
  ctx_.vars_.DeclarePrivate(name, std::move(v));
}

void ProcScope::set_line(int line) {
  if (frame_ < ctx_.call_stack_.size()) ctx_.call_stack_[frame_].line = line;
}

}  // namespace velt
