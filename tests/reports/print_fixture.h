// A context on a headless screen with the public variables the print dialogs
// read, a printer sink that records every byte, and keys that arrive only
// when the program waits for one (so the Esc check while printing, which
// takes any key already typed, never eats an answer meant for a later
// question). Every scripted answer must be used: the fixture fails otherwise.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/register_all.h"
#include "core/start_up.h"
#include "formula/formula_engine.h"
#include "runtime/console/key_codes.h"
#include "runtime/console/printer.h"
#include "runtime/expr/context.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "runtime/platform/printer_port.h"
#include "tests/support/scripted_screen.h"

namespace velt::reports_test {

// Answers given when the program waits for a key; a wait with none left
// fails the test and answers Esc so that the dialogs unwind.
class Answers {
 public:
  void Attach(HeadlessBackend& screen) {
    screen.set_on_exhausted([this] {
      if (keys_.empty()) {
        ++unexpected_;
        return key::kEsc;
      }
      int k = keys_.front();
      keys_.pop_front();
      return k;
    });
  }
  void Add(std::vector<int> keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  bool used_up() const { return keys_.empty(); }
  int unexpected() const { return unexpected_; }
  void ExpectAllUsed() const {
    EXPECT_TRUE(keys_.empty()) << keys_.size() << " scripted keys were never read";
    EXPECT_EQ(unexpected_, 0) << "the program waited for a key the script did not give";
  }

 private:
  std::deque<int> keys_;
  int unexpected_ = 0;
};

// The printer as a recording: `out` receives what went out. A fault can be
// injected: `fail_at` (an offset into the output) makes the run that would
// reach it stop there with `fail_status`, once; `on_byte` runs after each run
// with the number of bytes printed so far (to type a key mid-print).
struct RecordingPrinter {
  std::string out;
  std::size_t fail_at = std::string::npos;
  int fail_status = printer_status::kIoError;
  std::function<void(std::size_t printed)> after_run;
  int runs = 0;

  Printer::Sink Sink() {
    return [this](std::string_view bytes, std::size_t* sent) {
      ++runs;
      if (fail_at != std::string::npos && out.size() + bytes.size() > fail_at) {
        std::size_t n = fail_at - out.size();
        out.append(bytes.substr(0, n));
        *sent = n;
        fail_at = std::string::npos;
        return fail_status;
      }
      out.append(bytes);
      *sent = bytes.size();
      if (after_run) after_run(out.size());
      return printer_status::kReady;
    };
  }
};

class PrintContext {
 public:
  PrintContext() {
    auto backend = std::make_unique<HeadlessBackend>();
    screen_ = backend.get();
    ctx_ = std::make_unique<Context>(std::move(backend));
    engine_ = std::make_unique<FormulaEngine>(*ctx_);
    RegisterAll(*ctx_, *engine_, &report_);
    ctx_->set_error_handler([this](Context&, const ErrorInfo& e) {
      errors.push_back(e);
      return ErrorResult{};
    });
    INITSETS(*ctx_);
    INITVARS(*ctx_);
    INITCOLOR(*ctx_, Value::Char("/C"));
    answers.Attach(*screen_);
    ctx_->console().printer().SetSink(printer.Sink());
  }
  ~PrintContext() {
    answers.ExpectAllUsed();
    ExpectScriptUsedUp(*screen_, "PrintContext");
    engine_.reset();
  }
  Context& ctx() { return *ctx_; }
  HeadlessBackend& screen() { return *screen_; }
  // Makes Esc (or another key) waiting after `n` bytes have been printed.
  void TypeAfter(std::size_t n, int k) {
    printer.after_run = [this, n, k, done = false](std::size_t printed) mutable {
      if (!done && printed >= n) {
        done = true;
        ctx_->console().Stuff({k});
      }
    };
  }

  Answers answers;
  RecordingPrinter printer;
  std::vector<ErrorInfo> errors;

 private:
  HeadlessBackend* screen_ = nullptr;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FormulaEngine> engine_;
  std::ostringstream report_;
};

inline std::string Cp(std::string_view utf8) { return Utf8ToCp866(utf8); }

}  // namespace velt::reports_test
