// libFuzzer target: any text given to the parser and the evaluator must end in
// a value or an error through the handler, never in a crash, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"
#include "ui/format/value_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velt;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Context ctx(std::make_unique<HeadlessBackend>());
  ctx.set_clock([] { return Date::FromYmd(1996, 3, 15); });
  RegisterFormatFunctions(ctx.functions());
  ctx.vars().SetPublic("X", Value::Int(1));
  ctx.vars().SetPublic("S", Value::Char("abc"));
  ctx.vars().SetPublic("A", Value::NewArray(3));
  ctx.vars().SetPublic("M", Value::Char("X+1"));
  int faults = 0;
  ctx.set_error_handler([&](Context&, const ErrorInfo&) {
    ++faults;
    return ErrorResult{};
  });
  (void)ctx.eval().TypeOf(text);
  (void)ctx.EvalText(text);
  (void)ctx.EvalText(text);  // the second run takes the cached form
  (void)STRFRM(ctx, text);   // the text as a template
  return 0;
}
