// The one exception type of the interpreter layer. Thrown by the evaluator,
// the built-ins and application functions; caught at one boundary
// (Context::Protect and friends), where its ErrorInfo goes to the handler.
#pragma once

#include <stdexcept>
#include <string>

#include "runtime/value/error_info.h"

namespace velt {

class EvalError : public std::runtime_error {
 public:
  explicit EvalError(ErrorInfo info)
      : std::runtime_error(info.description), info_(std::move(info)) {}
  const ErrorInfo& info() const { return info_; }

 private:
  ErrorInfo info_;
};

// Shorthand for the usual "BASE" subsystem errors.
[[noreturn]] void ThrowEval(int gen_code, std::string description, std::string operation = {},
                            int sub_code = 0);

// Thrown when the program is to end (the handler's "Завершить", or a normal
// quit); main() catches it, closes the tables and returns `code`.
struct ProgramExit {
  int code = 0;
};

}  // namespace velt
