// A calculation formula compiled once for evaluation over many records.
//
// The parser of FormulaEngine evaluates while it reads the text. Which tokens
// it reads, which levels it opens and which faults it meets depend on the text
// and the layout of the table open in the current area alone, except for the
// branch a conditional takes and a few faults of the values (a division by
// zero, a power of a base <= 0, LOG or SQRT outside their domain, a name that
// is no field and no numeric variable). CompileFormula walks the parser's
// steps once over the text and writes down the arithmetic it would do, both
// branches of each conditional included; the engine then runs that program
// on each record (FormulaEngine::FORMULA(CompiledFormula&)).
//
// A program never shows an error. When its run meets any fault, or the text
// always faults, or the two branches of a conditional leave the scan at
// different places, the engine evaluates the text instead, so values, errors
// and error windows are those of the parser. Assignments to memory variables
// are kept aside during a run and written only when it succeeds, so a run
// given up leaves nothing behind for the parser to see twice.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velt {

class WorkArea;

// A number as the formula language carries it: the value and its decimals.
struct FormulaNum {
  double v = 0;
  int dec = 0;
};

// A numeric field of the current record as a formula name reads it (a
// logical one as 1 or 0); false when the field's type gives a name no value.
bool ReadFormulaField(const WorkArea& area, int field, FormulaNum* out);

struct FormulaProgram {
  enum Op : uint8_t {
    kConst,     // push num
    kField,     // push field `arg` of the current area
    kName,      // push the work or memory variable names[arg]
    kAdd,
    kSub,
    kMul,
    kDiv,
    kDrop,      // a pending token that does nothing: the operand is dropped
    kPow,
    kInt,
    kInr,
    kAbs,
    kExp,
    kSqr,
    kLog,
    kSqrt,
    kIifJump,   // pop c: c <= 0 goes on, else jump to `arg`
    kCaseJump,  // pop c: c == 0 goes on, else jump to `arg`
    kJump,
    kFail,      // this path always faults
    kResult,    // pop the statement's value
    kAssign,    // pop the statement's value into names[arg]
  };
  struct Instr {
    Op op;
    int32_t arg = 0;
    FormulaNum num;
  };
  bool ok = false;      // false: the text is evaluated instead
  uint64_t serial = 0;  // the table layout the fields were resolved against
  std::vector<Instr> code;
  std::vector<std::string> names;
  int max_stack = 0;  // values the run holds at most at once
};

// The program of `text` for the table open in `area` (none when it is not
// used). Never fails: a text it cannot write down gives ok == false.
FormulaProgram CompileFormula(std::string_view text, const WorkArea& area);

// A formula text with its program, compiled at its first evaluation and again
// whenever another table is open in the current area.
class CompiledFormula {
 public:
  CompiledFormula() = default;
  explicit CompiledFormula(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  // True once evaluated with a program (false: its text is evaluated).
  bool runs_program() const { return compiled_ && program_.ok; }

 private:
  friend class FormulaEngine;
  std::string text_;
  bool compiled_ = false;
  FormulaProgram program_;
};

}  // namespace velt
