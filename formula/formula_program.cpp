/*
 * Turns a formula text into a flat list of stack instructions, using the table's layout but no
 * record values. CompileFormula starts Compiler::Run, which takes the text statement by statement;
 * Parse, Operand and Conditional then call one another as levels open and write through Emit.
 * Faults travel as exceptions: Conditional absorbs one that strikes a single branch, and Run turns
 * the rest into ok == false. ReadFormulaField belongs to the run instead and fetches a field's
 * value.
 */
#include "formula/formula_program.h"

#include "formula/formula_numbers.h"
#include "formula/formula_scanner.h"
#include "runtime/table/work_areas.h"

namespace velt {

bool ReadFormulaField(const WorkArea& area, int field, FormulaNum* out) {
  const FieldDesc& f = area.Field(field);
  // A logical field is a figure too: 1 true, 0 false (IN_SERVICE).
  if (f.type == FieldType::kLogical) {
    const Value b = area.Get(field);
    *out = FormulaNum{b.is_bool() && b.log() ? 1.0 : 0.0, 0};
    return true;
  }
  if (f.type != FieldType::kNumeric) return false;
  *out = FormulaNum{area.GetNum(field), f.decimals};
  return true;
}

namespace {

using formula_numbers::Fn;
using Op = FormulaProgram::Op;

// Level states, as the parser has them: which tokens may end a level.
constexpr int kStatement = 0;
constexpr int kProduct = 1;
constexpr int kArgument = 6;
constexpr int kParen = 7;
constexpr int kExponent = 8;
// Must equal FormulaEngine::kMaxStack: with a larger limit, a formula too deep for the parser
// would compile and give a value instead of the error.
constexpr int kMaxStack = 50;  // the parser's save stack

// Walks the parser's steps (FormulaEngine::Parse and Operand, step for step)
// and writes down what each would compute. The level's running result is the
// value on top of the run's stack; an operand pushes its value above it.
class Compiler {
 public:
  Compiler(std::string_view text, const WorkArea& area, FormulaProgram& p) : area_(area), p_(p) {
    s_.set_memo(false);
    s_.LOADFORMUL(text);
  }

  void Run() {
    try {
      curtypet_ = tok::kPlus;
      while (curtypet_ != tok::kEnd) {
        curopera_ = tok::kPlus;
        curstate_ = kStatement;
        const std::string_view target = s_.NEXTCELLS();
        std::string name(target);
        // The level starts as 0 with a plus pending, so the first operand needs no special case:
        // 1+2 becomes 0, 1, add, 2, add, with depths 1, 2, 1, 2, 1.
        Emit(Op::kConst);
        Parse();
        if (name.empty()) {
          Emit(Op::kResult);
        } else {
          Emit(Op::kAssign, NameIndex(name));
        }
      }
      p_.ok = true;
    } catch (const Fails&) {  // the text always faults
      p_.ok = false;
    } catch (const GivesUp&) {
      p_.ok = false;
    }
  }

 private:
  struct Fails {};   // the parser meets a fault on this path whatever the values
  // Conditional does not catch this one, so it abandons the whole program even from inside a
  // branch.
  struct GivesUp {};  // a text the program cannot follow

  // What the parser's state is between steps, for the branches of a conditional.
  struct State {
    FormulaScanner s;
    int curtypet, curopera, curstate, top, sp;
    int opera[kMaxStack + 1], state[kMaxStack + 1];
  };
  State Save() const {
    State st{s_, curtypet_, curopera_, curstate_, top_, sp_, {}, {}};
    std::copy(std::begin(opera_), std::end(opera_), st.opera);
    std::copy(std::begin(state_), std::end(state_), st.state);
    return st;
  }
  // Rewinds the scanner and the level state only; instructions already written stay, and
  // Conditional cuts them itself.
  void Restore(const State& st) {
    s_ = st.s;
    curtypet_ = st.curtypet;
    curopera_ = st.curopera;
    curstate_ = st.curstate;
    top_ = st.top;
    sp_ = st.sp;
    std::copy(std::begin(st.opera), std::end(st.opera), opera_);
    std::copy(std::begin(st.state), std::end(st.state), state_);
  }

  // sp_ must change here exactly as the run's stack will: pushes add one, two-operand steps and
  // pops take one, functions and kJump leave it. An op in the wrong group would falsify max_stack.
  void Emit(Op op, int32_t arg = 0, FormulaNum num = {}) {
    p_.code.push_back({op, arg, num});
    switch (op) {
      case Op::kConst:
      case Op::kField:
      case Op::kName:
        ++sp_;
        break;
      case Op::kAdd:
      case Op::kSub:
      case Op::kMul:
      case Op::kDiv:
      case Op::kDrop:
      case Op::kPow:
      case Op::kIifJump:
      case Op::kCaseJump:
      case Op::kResult:
      case Op::kAssign:
        --sp_;
        break;
      default:
        break;
    }
    if (sp_ > p_.max_stack) p_.max_stack = sp_;
  }
  int32_t NameIndex(std::string_view name) {
    for (std::size_t i = 0; i < p_.names.size(); ++i)
      if (p_.names[i] == name) return static_cast<int32_t>(i);
    p_.names.emplace_back(name);
    return static_cast<int32_t>(p_.names.size() - 1);
  }

  // Saves no result, since that value already lies on the run's stack. The slots are still counted
  // so that the 51st open save faults.
  void PUSHF() {
    if (top_ == kMaxStack) throw Fails{};
    ++top_;
    opera_[top_] = curopera_;
    state_[top_] = curstate_;
  }
  void POPF() {
    if (top_ == 0) return;
    curopera_ = opera_[top_];
    curstate_ = state_[top_];
    --top_;
  }

  void Name(std::string_view name) {
    if (area_.used()) {
      const std::vector<FieldDesc>& fields = area_.Fields();
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) {
          // Whether its type reads is asked at the run, as the parser asks.
          Emit(Op::kField, static_cast<int32_t>(i));
          return;
        }
    }
    // Whether such a variable exists is not checked here, because variables can change between
    // runs.
    Emit(Op::kName, NameIndex(name));
  }

  void Operand() {
    const std::string_view token = s_.NEXTTOKEN();
    curtypet_ = s_.NEXTTYPET();
    switch (curtypet_) {
      case tok::kName:
        Name(token);
        return;
      case tok::kNumber:
        Emit(Op::kConst, 0, formula_numbers::NumberOf(token));
        return;
      case tok::kLParen:
        PUSHF();
        Emit(Op::kConst);
        curopera_ = tok::kPlus;
        curstate_ = kParen;
        Parse();
        POPF();
        return;
      case tok::kFunction: {
        // Indexed by Fn, so the order must follow that enum. Op lists kSqr before kLog, so a plain
        // cast would swap them.
        static constexpr Op kOps[] = {Op::kInt, Op::kInr, Op::kAbs, Op::kExp,
                                      Op::kLog, Op::kSqr, Op::kSqrt};
        const Op op = kOps[static_cast<int>(formula_numbers::FunctionOf(token))];
        PUSHF();
        Emit(Op::kConst);
        curopera_ = tok::kPlus;
        curstate_ = kParen;
        Parse();
        Emit(op);
        POPF();
        return;
      }
      case tok::kIif:
      case tok::kCase:
        Conditional(curtypet_ == tok::kIif ? Op::kIifJump : Op::kCaseJump);
        return;
      default:
        throw Fails{};
    }
  }

  // Writes condition, jump, first branch, skip, second branch. For IIF(A,1,2), counting from this
  // call's first instruction, 0-2 compute A, 3 jumps to 8, 4-6 give 1, 7 skips to 11 and 8-10 give
  // 2. Each target is filled in once the code before it is written.
  void Conditional(Op jump) {
    PUSHF();
    Emit(Op::kConst);
    curopera_ = tok::kPlus;
    curstate_ = kArgument;
    Parse();
    const std::size_t at_jump = p_.code.size();
    Emit(jump);
    const State before = Save();

    // The first branch, then the skip to the closing parenthesis.
    bool first_ok = true;
    try {
      Emit(Op::kConst);
      curopera_ = tok::kPlus;
      curstate_ = kArgument;
      Parse();
      if (s_.NEXTPAREN()) throw Fails{};
    } catch (const Fails&) {
      first_ok = false;
    }
    if (!first_ok) {
      // Keeps the conditional jump and puts kFail in place of the broken branch, so only the
      // records that take this branch fall back to the text.
      p_.code.resize(at_jump + 1);
      p_.code.push_back({Op::kFail, 0, {}});
    }
    const State after_first = Save();
    const std::size_t at_skip = p_.code.size();
    Emit(Op::kJump);

    // The second: the skip to the comma, then up to the closing parenthesis.
    Restore(before);
    p_.code[at_jump].arg = static_cast<int32_t>(p_.code.size());
    bool second_ok = true;
    try {
      if (s_.NEXTCOMMA()) throw Fails{};
      Emit(Op::kConst);
      curopera_ = tok::kPlus;
      curstate_ = kParen;
      Parse();
    } catch (const Fails&) {
      second_ok = false;
    }
    if (!second_ok) {
      p_.code.resize(p_.code[at_jump].arg);
      p_.code.push_back({Op::kFail, 0, {}});
    }
    p_.code[at_skip].arg = static_cast<int32_t>(p_.code.size());
    if (!first_ok && !second_ok) throw Fails{};
    // What follows the conditional is compiled once, from one scan position, so both branches have
    // to end at the same place.
    if (first_ok && second_ok && after_first.s.position() != s_.position()) throw GivesUp{};
    if (!second_ok) Restore(after_first);
    sp_ = before.sp + 1;
    POPF();
  }

  void Parse() {
    for (;;) {
      Operand();
      s_.NEXTTOKEN();
      curtypet_ = s_.NEXTTYPET();

      if ((curtypet_ == tok::kMul || curtypet_ == tok::kDiv) &&
          (curopera_ == tok::kPlus || curopera_ == tok::kMinus)) {
        // A product binds tighter than a pending sign, so it gets its own level with the last
        // operand as running result. In 1+2*3 the 2 stays on the stack, 3 is pushed, kMul gives 6,
        // and the outer kAdd gives 7.
        PUSHF();
        curopera_ = curtypet_;  // the operand on top is the product's start
        curstate_ = kProduct;
        Parse();
        POPF();
      } else if (curtypet_ == tok::kPower) {
        PUSHF();  // the base on top, checked by the run
        PUSHF();
        // The exponent level starts from 0 with a plus pending, so a following * opens a product
        // inside it: for 2^2*3 it yields 0+2*3 = 6, and kPow then gives 64.
        Emit(Op::kConst);
        curopera_ = tok::kPlus;
        curstate_ = kExponent;
        Parse();
        POPF();
        Emit(Op::kPow);
        POPF();
      }

      switch (curopera_) {
        case tok::kPlus:
          Emit(Op::kAdd);
          break;
        case tok::kMinus:
          Emit(Op::kSub);
          break;
        case tok::kMul:
          Emit(Op::kMul);
          break;
        case tok::kDiv:
          Emit(Op::kDiv);
          break;
        default:
          Emit(Op::kDrop);
          break;
      }

      // POPF restores the operator but not curtypet_, so after a nested level this is the token
      // that ended it: in 2*3-4 the minus becomes pending here.
      curopera_ = curtypet_;

      switch (curtypet_) {
        case tok::kRParen:
          // Product and exponent levels end on any closing token and leave it in curtypet_ for the
          // level around them to judge. In 2*3) the product returns normally, then the statement
          // level throws.
          if (curstate_ != kParen && curstate_ != kProduct && curstate_ != kExponent) throw Fails{};
          return;
        case tok::kComma:
          if (curstate_ != kArgument && curstate_ != kProduct && curstate_ != kExponent)
            throw Fails{};
          return;
        case tok::kEnd:
        case tok::kSemicolon:
          if (curstate_ != kStatement && curstate_ != kProduct && curstate_ != kExponent)
            throw Fails{};
          return;
        case tok::kPlus:
        case tok::kMinus:
          if (curstate_ == kProduct || curstate_ == kExponent) return;
          break;
        case tok::kMul:
        case tok::kDiv:
          if (curstate_ == kExponent) return;
          break;
        case tok::kError:
          throw Fails{};
        default:
          break;
      }
    }
  }

  const WorkArea& area_;
  FormulaProgram& p_;
  FormulaScanner s_;
  int curtypet_ = tok::kEnd;
  int curopera_ = tok::kPlus;
  int curstate_ = kStatement;
  int top_ = 0;
  int sp_ = 0;
  int opera_[kMaxStack + 1] = {};
  int state_[kMaxStack + 1] = {};
};

}  // namespace

FormulaProgram CompileFormula(std::string_view text, const WorkArea& area) {
  FormulaProgram p;
  p.serial = area.serial();
  Compiler(text, area, p).Run();
  // The serial is kept, so a refusal too is tied to this table layout.
  if (!p.ok) {
    p.code.clear();
    p.names.clear();
  }
  return p;
}

}  // namespace velt
