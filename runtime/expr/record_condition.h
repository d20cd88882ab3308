// A condition compiled against the layout of one open table: its fields
// resolved to their place and width in the record and read straight from the
// record's bytes, numbers parsed in place, no values made. Filters, LOCATE
// and the totals run their condition once per record, so this is their path.
//
// Only texts made of fields of that table (N, C, L), literals, the
// comparisons, + - * / on numbers, .AND. .OR. .NOT. and the run-time's own
// DELETED() are compiled; anything else (a memory variable, an alias, a
// macro, any other function, an assignment, a mismatch of types that the
// evaluator reports) is left to the evaluator. A record the program cannot
// decide exactly as the evaluator would (a number in another spelling than
// the engine writes, a division by zero, an overflow) is handed back too, and
// the evaluator runs the text in full for that record, with its errors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/expr/ast.h"
#include "runtime/expr/operators.h"
#include "runtime/table/field_codec.h"

namespace velt {

class WorkArea;
class FunctionTable;

class RecordCondition {
 public:
  enum Result : uint8_t { kFalse, kTrue, kGeneral };

  // nullptr when `root` is outside the compiled set for the table open in `area`.
  static std::unique_ptr<RecordCondition> Build(const Node& root, const WorkArea& area,
                                                const FunctionTable& functions);
  // The same for a numeric expression (a field, literals, + - * / of them):
  // what SUM and AVERAGE add up, read from the record.
  static std::unique_ptr<RecordCondition> BuildNumber(const Node& root, const WorkArea& area,
                                                      const FunctionTable& functions);

  // The condition on `record` (the bytes of the current record, deleted
  // mark first) under SET EXACT `exact`.
  Result Run(const char* record, bool exact) const {
    if (field_vs_number_) {
      // The commonest filter, a numeric field against a number, without the walk.
      const char* p = record + field_offset_;
      double x;
      if (field_wide_ ? ParsePlainNumber16(p + field_width_, field_width_, &x)
                      : ParsePlainNumber(p, p + field_width_, &x)) {
        // Outside [below_, above_] the two are never within rounding noise
        // of each other (NumbersEqual); inside, it decides. The outcome is
        // taken without a branch on it: a filter passes about every other
        // record, which no guess of the processor gets right.
        const bool lt = x < below_, gt = x > above_;
        if (lt | gt) return static_cast<Result>(holds_[2 * static_cast<int>(gt)]);
        const int c = NumbersEqual(x, number_) ? 0 : x < number_ ? -1 : 1;
        return static_cast<Result>(holds_[c + 1]);
      }
    }
    bool general = false;
    bool r = Bool(root_, record, exact, &general);
    return general ? kGeneral : (r ? kTrue : kFalse);
  }

  // The number of a BuildNumber program on `record`; false when the
  // evaluator must decide that record (as for kGeneral).
  bool RunNumber(const char* record, double* out) const {
    if (single_field_) {  // SUM of one field: read it without the walk
      const Op& f = ops_[static_cast<std::size_t>(root_)];
      const char* p = record + f.offset;
      if (f.wide ? ParsePlainNumber16(p + f.width, f.width, out)
                 : ParsePlainNumber(p, p + f.width, out))
        return true;
    }
    bool general = false;
    *out = Num(root_, record, &general);
    return !general;
  }

 private:
  enum class Code : uint8_t {
    kNumField,
    kNumLit,
    kNeg,
    kArith,  // cmp holds kAdd, kSub, kMul or kDiv
    kTextField,
    kTextLit,
    kLogField,
    kBoolLit,
    kDeleted,
    kCompareNum,
    kCompareText,
    kCompareBool,
    kAnd,
    kOr,
    kNot,
  };
  enum class Type : uint8_t { kNone, kNum, kText, kBool };
  struct Op {
    Code code = Code::kBoolLit;
    NodeKind op = NodeKind::kLiteral;  // the operator of kArith and the comparisons
    int a = -1, b = -1;                // operands
    uint32_t offset = 0, width = 0;    // fields
    bool wide = false;                 // kNumField: NumberReadsWide
    double num = 0;                    // kNumLit
    bool flag = false;                 // kBoolLit
    std::string text;                  // kTextLit
  };

  static Op MakeOp(Code code, NodeKind op = NodeKind::kLiteral, int a = -1, int b = -1) {
    Op o;
    o.code = code;
    o.op = op;
    o.a = a;
    o.b = b;
    return o;
  }

  RecordCondition() = default;
  // The program for `root` when it compiles to a value of type `want`.
  static std::unique_ptr<RecordCondition> Compile(const Node& root, const WorkArea& area,
                                                  const FunctionTable& functions, Type want);
  // Index of the op for `n`, -1 when it is outside the set; *type its type.
  int Add(const Node& n, Type* type);
  int Push(Op op) {
    ops_.push_back(std::move(op));
    return static_cast<int>(ops_.size()) - 1;
  }

  bool Bool(int i, const char* rec, bool exact, bool* general) const;
  double Num(int i, const char* rec, bool* general) const;
  std::string_view Text(int i, const char* rec) const;

  const WorkArea* area_ = nullptr;
  const FunctionTable* functions_ = nullptr;
  std::vector<Op> ops_;
  int root_ = -1;
  bool single_field_ = false;     // BuildNumber of a numeric field
  bool field_vs_number_ = false;  // the root is `field op number`, as below
  NodeKind op_ = NodeKind::kEq;
  uint32_t field_offset_ = 0, field_width_ = 0;
  bool field_wide_ = false;
  double number_ = 0;
  // number_ less and plus 4e-12 of itself: NumbersEqual allows at most
  // 2e-12 of it (a number more than twice as large is never equal).
  double below_ = 0, above_ = 0;
  bool holds_[3] = {};  // the comparison for an ordering of -1, 0, 1
};

}  // namespace velt
