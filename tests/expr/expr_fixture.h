// A fresh Context over the headless console, and a compact text form of values
// for tables of cases.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "runtime/expr/context.h"
#include "runtime/expr/eval_error.h"
#include "runtime/platform/headless_backend.h"
#include "runtime/value/number_rules.h"

namespace velt::testing {

// "C:text", "N:<str() of the number>", "D:YYYYMMDD", "L:T", "U:", "A:<n>", "B:".
inline std::string Show(const Value& v) {
  switch (v.type()) {
    case ValueType::kNil:
      return "U:";
    case ValueType::kCharacter:
      return "C:" + v.str();
    case ValueType::kNumeric:
      return "N:" + FormatNumber(v.num(), v.width(), v.decimals());
    case ValueType::kDate:
      return "D:" + v.date().ToDtos();
    case ValueType::kLogical:
      return v.log() ? "L:T" : "L:F";
    case ValueType::kArray:
      return "A:" + std::to_string(v.array()->items.size());
    case ValueType::kBlock:
      return "B:";
  }
  return "?";
}

class ExprTest : public ::testing::Test {
 protected:
  ExprTest() {
    auto backend = std::make_unique<HeadlessBackend>();
    screen_ = backend.get();
    ctx_ = std::make_unique<Context>(std::move(backend));
    ctx_->set_clock([] { return Date::FromYmd(1996, 3, 15); });
  }

  Context& ctx() { return *ctx_; }
  std::string Eval(std::string_view text) { return Show(ctx_->eval().Eval(text)); }
  // The generic code of the error the text raises, 0 when none.
  int ErrorOf(std::string_view text) {
    try {
      ctx_->eval().Eval(text);
    } catch (const EvalError& e) {
      return e.info().gen_code;
    }
    return 0;
  }

  HeadlessBackend* screen_;
  std::unique_ptr<Context> ctx_;
};

}  // namespace velt::testing
