/*
 * Turns an expression tree into a flat array of typed ops and evaluates it against raw record
 * bytes. Compile has Add walk the tree bottom-up, so operands are pushed before the op that refers
 * to them by index, and one unsupported node rejects the whole tree. Build and BuildNumber then
 * look at the root op and set up the shortcuts that Run and RunNumber try first. At run time Bool
 * recurses through conditions and fetches operands with Num and Text; Bool and Num share one
 * general flag, and once it is set the returned value means nothing.
 */
#include "runtime/expr/record_condition.h"

#include <cmath>

#include "runtime/expr/function_table.h"
#include "runtime/table/work_areas.h"

namespace velt {

namespace {

// Relies on NodeKind declaring the comparisons as one run from kEq to kContains; a kind inserted
// between them would be taken for a comparison.
bool IsComparison(NodeKind k) { return k >= NodeKind::kEq && k <= NodeKind::kContains; }

bool AllBlank(const char* p, const char* e) {
  for (; p < e; ++p)
    if (*p != ' ') return false;
  return true;
}

}  // namespace

std::unique_ptr<RecordCondition> RecordCondition::Compile(const Node& root, const WorkArea& area,
                                                          const FunctionTable& functions,
                                                          Type want) {
  if (!area.used()) return nullptr;
  std::unique_ptr<RecordCondition> c(new RecordCondition());
  c->area_ = &area;
  c->functions_ = &functions;
  Type t;
  c->root_ = c->Add(root, &t);
  // Add sets t on entry, so it is defined even on failure. A program of the wrong type is refused
  // too, such as a bare numeric field given to Build.
  if (c->root_ < 0 || t != want) return nullptr;
  c->area_ = nullptr;  // only for building
  c->functions_ = nullptr;
  return c;
}

std::unique_ptr<RecordCondition> RecordCondition::Build(const Node& root, const WorkArea& area,
                                                        const FunctionTable& functions) {
  std::unique_ptr<RecordCondition> c = Compile(root, area, functions, Type::kBool);
  if (!c) return nullptr;
  const Op& r = c->ops_[static_cast<std::size_t>(c->root_)];
  if (r.code == Code::kCompareNum) {
    const Op& x = c->ops_[static_cast<std::size_t>(r.a)];
    const Op& y = c->ops_[static_cast<std::size_t>(r.b)];
    // Only the order field, operator, literal qualifies; a literal on the left or under kNeg takes
    // the walk. An infinite literal would make the margin infinite and a bound NaN, so it is kept
    // out.
    if (x.code == Code::kNumField && y.code == Code::kNumLit && std::isfinite(y.num)) {
      c->field_vs_number_ = true;
      // For 250 the margin is 1e-9, giving a band from 249.999999999 to 250.000000001. The
      // absolute value keeps below_ under above_ for negative numbers.
      const double margin = 4e-12 * std::fabs(y.num);
      c->below_ = y.num - margin;
      c->above_ = y.num + margin;
      // Slots 0, 1 and 2 stand for less, equal and greater, so for a less-than they hold true,
      // false, false; Run indexes them with c + 1.
      for (int k = 0; k < 3; ++k) c->holds_[k] = OrderingHolds(r.op, k - 1);
      c->op_ = r.op;
      c->field_offset_ = x.offset;
      c->field_width_ = x.width;
      c->field_wide_ = x.wide;
      c->number_ = y.num;
    }
  }
  return c;
}

std::unique_ptr<RecordCondition> RecordCondition::BuildNumber(const Node& root,
                                                              const WorkArea& area,
                                                              const FunctionTable& functions) {
  std::unique_ptr<RecordCondition> c = Compile(root, area, functions, Type::kNum);
  if (!c) return nullptr;
  // RunNumber may then parse the root op's field directly, and falls back to Num when that parse
  // fails, for example on a blank field.
  c->single_field_ = c->ops_[static_cast<std::size_t>(c->root_)].code == Code::kNumField;
  return c;
}

// A rejection can leave operands already pushed in ops_; that does not matter because Compile then
// drops the whole object. Operands are linked by index since pointers would dangle when the vector
// grows.
int RecordCondition::Add(const Node& n, Type* type) {
  *type = Type::kNone;
  switch (n.kind) {
    case NodeKind::kLiteral: {
      Op op{};
      if (n.literal.is_num()) {
        op.code = Code::kNumLit;
        op.num = n.literal.num();
        *type = Type::kNum;
      } else if (n.literal.is_char() && !n.literal.is_memo()) {
        op.code = Code::kTextLit;
        op.text = n.literal.str();
        *type = Type::kText;
      } else if (n.literal.is_bool()) {
        op.code = Code::kBoolLit;
        op.flag = n.literal.log();
        *type = Type::kBool;
      } else {
        return -1;
      }
      return Push(std::move(op));
    }
    case NodeKind::kName: {
      // A name that is a field of the table is that field (a variable of the
      // same name comes second); any other name is the evaluator's.
      int i = area_->FieldIndex(n.name);
      if (i < 0) return -1;
      const FieldDesc& f = area_->Field(i);
      Op op{};
      op.offset = area_->FieldOffset(i);
      op.width = static_cast<uint32_t>(f.width);
      switch (f.type) {
        case FieldType::kNumeric:
          op.code = Code::kNumField;
          // Settled once here, as offset and width are the same for every record; the readers then
          // choose the parser by this flag alone.
          op.wide = NumberReadsWide(op.offset, op.width);
          *type = Type::kNum;
          break;
        case FieldType::kChar:
          op.code = Code::kTextField;
          *type = Type::kText;
          break;
        case FieldType::kLogical:
          op.code = Code::kLogField;
          *type = Type::kBool;
          break;
        default:
          return -1;
      }
      return Push(std::move(op));
    }
    case NodeKind::kCall: {
      // DELETED() by any name that reaches the run-time's own function.
      if (!n.kids.empty() || !functions_->IsBuiltin("DELETED")) return -1;
      const NativeFn* fn = functions_->Find(n.name);
      if (fn == nullptr || fn != functions_->Find("DELETED")) return -1;
      *type = Type::kBool;
      return Push(MakeOp(Code::kDeleted));
    }
    case NodeKind::kNeg: {
      Type t;
      int a = Add(*n.kids[0], &t);
      if (a < 0 || t != Type::kNum) return -1;
      *type = Type::kNum;
      return Push(MakeOp(Code::kNeg, NodeKind::kLiteral, a));
    }
    case NodeKind::kAdd:
    case NodeKind::kSub:
    case NodeKind::kMul:
    case NodeKind::kDiv: {
      Type ta, tb;
      int a = Add(*n.kids[0], &ta);
      if (a < 0 || ta != Type::kNum) return -1;
      int b = Add(*n.kids[1], &tb);
      if (b < 0 || tb != Type::kNum) return -1;
      *type = Type::kNum;
      // For A + 2 * B the ops are A at 0, 2 at 1, B at 2, the product at 3 (a=1, b=2) and the sum
      // at 4 (a=0, b=3), which becomes the root.
      return Push(MakeOp(Code::kArith, n.kind, a, b));
    }
    case NodeKind::kNot: {
      Type t;
      int a = Add(*n.kids[0], &t);
      if (a < 0 || t != Type::kBool) return -1;
      *type = Type::kBool;
      return Push(MakeOp(Code::kNot, NodeKind::kLiteral, a));
    }
    case NodeKind::kAnd:
    case NodeKind::kOr: {
      Type ta, tb;
      int a = Add(*n.kids[0], &ta);
      if (a < 0 || ta != Type::kBool) return -1;
      int b = Add(*n.kids[1], &tb);
      if (b < 0 || tb != Type::kBool) return -1;
      *type = Type::kBool;
      return Push(MakeOp(n.kind == NodeKind::kAnd ? Code::kAnd : Code::kOr, n.kind, a, b));
    }
    default:
      break;
  }
  if (!IsComparison(n.kind) || n.kids.size() != 2) return -1;
  Type ta, tb;
  int a = Add(*n.kids[0], &ta);
  if (a < 0) return -1;
  int b = Add(*n.kids[1], &tb);
  if (b < 0 || ta != tb) return -1;  // mixed types: the evaluator's error
  // The code given here is provisional; the operand type picks the final one below.
  Op op = MakeOp(Code::kCompareNum, n.kind, a, b);
  switch (ta) {
    case Type::kNum:
      if (n.kind == NodeKind::kContains) return -1;
      op.code = Code::kCompareNum;
      break;
    case Type::kText:
      op.code = Code::kCompareText;
      break;
    case Type::kBool:
      if (n.kind == NodeKind::kContains) return -1;
      op.code = Code::kCompareBool;
      break;
    case Type::kNone:
      return -1;
  }
  *type = Type::kBool;
  return Push(std::move(op));
}

// The flag is only ever set here, never cleared, so the caller must start it at false and test it
// before using the result.
double RecordCondition::Num(int i, const char* rec, bool* general) const {
  const Op& op = ops_[static_cast<std::size_t>(i)];
  switch (op.code) {
    case Code::kNumField: {
      const char* p = rec + op.offset;
      double v;
      if (op.wide ? ParsePlainNumber16(p + op.width, op.width, &v)
                  : ParsePlainNumber(p, p + op.width, &v))
        return v;
      // The parser has refused the bytes, but a field of nothing but spaces counts as zero and
      // needs no evaluator.
      if (AllBlank(p, p + op.width)) return 0;
      *general = true;  // stars, another spelling or damage: read as the evaluator reads it
      return 0;
    }
    case Code::kNumLit:
      return op.num;
    case Code::kNeg:
      return -Num(op.a, rec, general);
    case Code::kArith: {
      double x = Num(op.a, rec, general), y = Num(op.b, rec, general), r;
      switch (op.op) {
        case NodeKind::kAdd:
          r = x + y;
          break;
        case NodeKind::kSub:
          r = x - y;
          break;
        case NodeKind::kMul:
          r = x * y;
          break;
        default:
          // A blank divisor also arrives here as 0, so 10 divided by an empty field hands the
          // record back.
          if (y == 0) {  // the error handler decides
            *general = true;
            return 0;
          }
          r = x / y;
          break;
      }
      // Checked at each step, because an infinity could vanish later: 1 / (1e308 * 10) would end
      // as a plausible 0.
      if (!std::isfinite(r)) *general = true;  // the evaluator's overflow error
      return r;
    }
    default:
      *general = true;
      return 0;
  }
}

// Needs no general flag, since Add lets only text fields and text literals be operands here. The
// view borrows the record or the op's string, and a field keeps its full width, trailing spaces
// included.
std::string_view RecordCondition::Text(int i, const char* rec) const {
  const Op& op = ops_[static_cast<std::size_t>(i)];
  if (op.code == Code::kTextField) return std::string_view(rec + op.offset, op.width);
  return op.text;
}

bool RecordCondition::Bool(int i, const char* rec, bool exact, bool* general) const {
  const Op& op = ops_[static_cast<std::size_t>(i)];
  switch (op.code) {
    case Code::kLogField:
      return ParseLogicalField(std::string_view(rec + op.offset, op.width));
    case Code::kBoolLit:
      return op.flag;
    case Code::kDeleted:
      // The deleted mark is the record's first byte.
      return rec[0] == '*';
    case Code::kCompareNum: {
      double x = Num(op.a, rec, general), y = Num(op.b, rec, general);
      // Equality within tolerance is tested before order, so two numbers that differ by rounding
      // noise do not count as less or greater.
      return OrderingHolds(op.op, NumbersEqual(x, y) ? 0 : (x < y ? -1 : 1));
    }
    case Code::kCompareText: {
      std::string_view x = Text(op.a, rec), y = Text(op.b, rec);
      switch (op.op) {
        case NodeKind::kExactEq:
          // Compares length and bytes whatever SET EXACT says: a field of width 4 holding AB and
          // two spaces differs from the literal AB.
          return x == y;
        case NodeKind::kContains:
          // The left text is sought in the right one. An empty left text must be excluded, as find
          // would report it at position 0.
          return !x.empty() && y.find(x) != std::string_view::npos;
        default:
          return OrderingHolds(op.op, CompareTexts(x, y, exact));
      }
    }
    case Code::kCompareBool: {
      bool x = Bool(op.a, rec, exact, general), y = Bool(op.b, rec, exact, general);
      // False orders before true.
      return OrderingHolds(op.op, x == y ? 0 : (x ? 1 : -1));
    }
    case Code::kAnd:
      // Short-circuit as the evaluator does: the right side is not read.
      return Bool(op.a, rec, exact, general) && !*general && Bool(op.b, rec, exact, general);
    case Code::kOr:
      // A left side that set the flag does not end the test, but whatever the right side gives,
      // Run returns kGeneral.
      return (Bool(op.a, rec, exact, general) && !*general) || Bool(op.b, rec, exact, general);
    case Code::kNot:
      return !Bool(op.a, rec, exact, general);
    default:
      *general = true;
      return false;
  }
}

}  // namespace velt
