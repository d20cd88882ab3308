// The run-time error handler. ERRORSYS installs it into the context; from then
// on every fault handed to Context::RaiseError (expression errors caught by
// Protect, file errors of Check, divisions by zero) reaches DEFERROR, which
// decides: a default result, a retry, or the end of the program with a report
// on the standard error stream.
//
// Usage at start-up:
//   ERRORSYS(ctx);
//   ...
//   Value v = ctx.EvalText(column_text);           // faults end up here
//   if (!ctx.Check([&] { return area.Use(name); })) { ... neterr() ... }
#pragma once

#include <iosfwd>
#include <string>

#include "runtime/expr/context.h"
#include "runtime/value/error_info.h"

namespace velt {

// Installs DEFERROR as the context's handler; the report of a fatal fault is
// written to `report` (UTF-8), which must outlive the context.
void ERRORSYS(Context& ctx, std::ostream* report = nullptr);

// The handler's decision for one fault:
//  - division by zero: default result 0, silently;
//  - an open that met a sharing violation (kOpen with OS code 32) or a failed
//    append lock (kAppendLock), when a default is allowed: the network-error
//    flag is set and the result is false, silently;
//  - anything else: the alert with ERRORMESSA and the options "Завершить",
//    "Повторить" (retry allowed), "Пропустить" (default allowed). Повторить
//    retries, Пропустить gives false; Завершить (or no choice) closes every
//    table, writes the report with the "Вызов из" lines of the call stack and
//    ends the program with exit code 1 (throws ProgramExit{1}).
// Never throws anything else.
ErrorResult DEFERROR(Context& ctx, const ErrorInfo& e, std::ostream* report = nullptr);

// "Ошибка BASE/1003  description: operation" and its variants.
std::string ERRORMESSA(const ErrorInfo& e);
// The same over an error object of the language (see ErrorToValue), where a
// field may hold another type: "???" for a subsystem that is not a text,
// "/???" for a subsystem code that is not a number.
std::string ERRORMESSA(const Value& error);

// An error object as the language sees it: an array of GENCODE, OSCODE,
// SEVERITY, SUBSYSTEM, SUBCODE, DESCRIPTIO, FILENAME, OPERATION, CANDEFAULT,
// CANRETRY (elements 1..10), and back. Missing or mistyped elements read as
// the empty value of the field.
Value ErrorToValue(const ErrorInfo& e);
ErrorInfo ErrorFromValue(const Value& v);

// Registers ERRORSYS, DEFERROR and ERRORMESSA in the context's function table.
void RegisterErrorFunctions(Context& ctx);

}  // namespace velt
