// Printer output of every report: the question "Печатать?", the output of a
// text to LPT1 with the Esc check before the bytes go out, and the question
// "Принтер не готов... Повторить?" after an Esc or a printer fault.
//
// The port is the console's printer (runtime/console/printer.h), which the
// platform layer points at VELT_LPT1. A report that prints several texts
// holds a PrintJob for its whole run, so a "|command" sink gets the report as
// one job and a PDF printer makes it one document; MPRINTS outside a job (the
// text editor's print command) ends the job itself. So a job is one print
// command: an item of the print menu (every card of ACCOLPT1 included), one
// table print, one editor print. A job whose document cannot be written at
// its end asks "Принтер не готов... Повторить?" like any printer fault.
#pragma once

#include <string_view>

#include "runtime/expr/context.h"
#include "runtime/expr/function_table.h"

namespace velt {

// "Печатать?" with an empty title, Да first; true to print.
bool QUESPRINT(Context& ctx);
// "Принтер не готов... Повторить?" with an empty title; true to retry.
bool MPRNERROR(Context& ctx);
// Keyboard check (a waiting key is taken; Esc gives false, any other key is
// dropped), then the byte to the printer; false on Esc or when the status
// carries the I/O-error (8) or out-of-paper (32) bit.
bool PRINTCHAR(Context& ctx, char byte);
// The text to the printer from the first byte to the last; after an Esc or a
// fault MPRNERROR decides between going on with the byte held back (Да) and
// giving up (false; the rest is not printed). True when every byte went out.
// The keyboard is looked at before every run of bytes up to a line end (at
// most kPrintRun bytes): a printer takes a line at a time, and one system
// call per byte would make a long report crawl.
bool MPRINTS(Context& ctx, std::string_view text);
inline constexpr std::size_t kPrintRun = 256;

// Keeps the printer job open while a report prints several texts; the
// outermost one ends the job (a piped command runs to its end).
class PrintJob {
 public:
  explicit PrintJob(Context& ctx);
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

 private:
  Context& ctx_;
};

// While it lives, counts the print jobs that reach their end and notes an
// abandoned one ("Нет" to "Принтер не готов..."); when it ends after at least
// one job and none abandoned, says "Печать окончена" until a key. Nothing is
// said when nothing was printed (the user declined, the template is missing).
class PrintNotice {
 public:
  explicit PrintNotice(Context& ctx);
  ~PrintNotice();
  PrintNotice(const PrintNotice&) = delete;
  PrintNotice& operator=(const PrintNotice&) = delete;

 private:
  Context& ctx_;
};

// Registers QUESPRINT, MPRNERROR, PRINTCHAR and MPRINTS.
void RegisterPrintEngineFunctions(FunctionTable& table);

}  // namespace velt
