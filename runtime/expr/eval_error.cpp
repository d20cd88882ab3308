#include "runtime/expr/eval_error.h"

#include "runtime/platform/cp866.h"

namespace velt {

namespace {

// Subsystem codes of the "BASE" errors, by generic code.
int DefaultSubCode(int gen_code) {
  switch (gen_code) {
    case gen::kArg:
      return 1001;
    case gen::kBound:
      return 1132;
    case gen::kStrOverflow:
      return 1209;
    case gen::kNumOverflow:
      return 1210;
    case gen::kZeroDiv:
      return 1340;
    case gen::kNumErr:
      return 1341;
    case gen::kSyntax:
      return 1449;
    case gen::kComplexity:
      return 1450;
    case gen::kNoFunc:
      return 1004;
    case gen::kNoVar:
      return 1003;
    case gen::kNoAlias:
      return 1002;
    default:
      return 0;
  }
}

}  // namespace

void ThrowEval(int gen_code, std::string description, std::string operation, int sub_code) {
  ErrorInfo e;
  e.gen_code = gen_code;
  e.severity = 2;
  e.subsystem = "BASE";
  e.sub_code = sub_code != 0 ? sub_code : DefaultSubCode(gen_code);
  e.description = std::move(description);
  e.operation = std::move(operation);
  // An expression fault can be skipped (its value becomes the handler's
  // default); retrying the same text would only fail again.
  e.can_default = true;
  e.can_retry = false;
  throw EvalError(std::move(e));
}

}  // namespace velt
