#include "formula/formula_engine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "formula/formula_numbers.h"
#include "runtime/expr/context.h"

namespace velt {
namespace {

// Level states: which tokens may end a level.
constexpr int kStatement = 0;  // end of text, ";"
constexpr int kProduct = 1;    // + - and everything that ends any level
constexpr int kArgument = 6;   // "," (first and second argument of a conditional)
constexpr int kParen = 7;      // ")"
constexpr int kExponent = 8;   // + - * / and everything that ends any level

using namespace formula_numbers;

}  // namespace

// Where a context keeps its engine.
struct FormulaEngineSlot {
  FormulaEngine* engine = nullptr;
};

FormulaEngine::FormulaEngine(Context& ctx) : ctx_(ctx), sink_(&console_sink_) {
  ctx_.State<FormulaEngineSlot>().engine = this;
}

FormulaEngine::~FormulaEngine() {
  FormulaEngineSlot& slot = ctx_.State<FormulaEngineSlot>();
  if (slot.engine == this) slot.engine = nullptr;
}

FormulaEngine* FindFormulaEngine(Context& ctx) { return ctx.State<FormulaEngineSlot>().engine; }

FormulaEngine& FormulaEngineOf(Context& ctx) {
  FormulaEngine* e = FindFormulaEngine(ctx);
  if (e == nullptr) throw std::logic_error("no formula engine over this context");
  return *e;
}

void FormulaEngine::set_error_sink(FormulaErrorSink* sink) {
  sink_ = sink != nullptr ? sink : &console_sink_;
}

void FormulaEngine::INITFORMUL() {
  ctx_.vars().SetPublic("MAXSTACK", Value::Int(kMaxStack));
  ctx_.vars().SetPublic("TOKENERROR", Value::Bool(false));
  stack_top_ = 0;
  refused_ = 0;
}

void FormulaEngine::WriteTokenError() {
  // Written after every formula: the name is made canonical once.
  static const std::string kName = CanonicalName("TOKENERROR");
  if (Value* v = ctx_.vars().FindCanonical(kName)) {
    // Mostly it holds this value already.
    if (!v->is_bool() || v->log() != error_) *v = Value::Bool(error_);
  } else {
    ctx_.vars().SetPublic("TOKENERROR", Value::Bool(error_));
  }
}

Value FormulaEngine::FORMULA(std::string_view text) {
  formula_.assign(text);
  scanner_.LOADFORMUL(formula_);
  curtypet_ = tok::kPlus;  // anything but the end
  curvalue_ = Num{};
  error_ = false;
  // Work variables live until this evaluation ends, on every way out.
  work_.clear();
  struct Done {
    std::vector<WorkVar>& work;
    ~Done() { work.clear(); }
  } done{work_};
  while (!error_ && curtypet_ != tok::kEnd) {
    curresul_ = Num{};
    curopera_ = tok::kPlus;
    curstate_ = kStatement;
    const std::string_view target = scanner_.NEXTCELLS();
    if (target.empty()) {
      curvalue_ = Parse();
    } else {
      char name[FormulaScanner::kMaxName];
      const std::size_t n = target.copy(name, sizeof name);
      const Num v = Parse();
      Assign(std::string_view(name, n), v);
      // The value of a formula ending in an assignment is the assigned value.
      curvalue_ = v;
    }
  }
  if (error_) {
    WriteTokenError();
    PARSEERROR();
    // A dialog that lets the calculator run may have evaluated a formula of
    // its own meanwhile; this evaluation's outcome stands.
    error_ = true;
    curvalue_ = Num{};
  }
  WriteTokenError();
  return Value::Num(curvalue_.v, curvalue_.dec);
}

Value FormulaEngine::FORMULA(CompiledFormula& f) {
  const WorkArea& area = ctx_.area();
  if (!f.compiled_ || f.program_.serial != area.serial()) {
    f.program_ = CompileFormula(f.text_, area);
    f.compiled_ = true;
  }
  // Inside another evaluation the save stack is not empty: the text then
  // meets its limit where the program would not know it.
  Num r;
  if (!f.program_.ok || stack_top_ != 0 || refused_ != 0 || !RunProgram(f.program_, &r))
    return FORMULA(f.text_);
  error_ = false;
  WriteTokenError();
  return Value::Num(r.v, r.dec);
}

bool FormulaEngine::RunProgram(const FormulaProgram& p, Num* out) {
  using Op = FormulaProgram::Op;
  // Raw room: every entry is written before it is read.
  constexpr int kSmall = 32;
  alignas(Num) unsigned char small[kSmall * sizeof(Num)];
  std::vector<Num> large;
  Num* st = reinterpret_cast<Num*>(small);
  if (p.max_stack > kSmall) {
    large.resize(static_cast<std::size_t>(p.max_stack));
    st = large.data();
  }
  pending_.clear();
  const WorkArea& area = ctx_.area();
  const int div_dec = ctx_.settings().decimals;
  const FormulaProgram::Instr* code = p.code.data();
  const std::size_t n = p.code.size();
  int sp = 0;
  Num result;
  for (std::size_t pc = 0; pc < n; ++pc) {
    const FormulaProgram::Instr& in = code[pc];
    switch (in.op) {
      case Op::kConst:
        st[sp++] = in.num;
        break;
      case Op::kField:
        if (!ReadFormulaField(area, in.arg, &st[sp])) return false;
        ++sp;
        break;
      case Op::kName: {
        const Pending* w = nullptr;
        for (const Pending& e : pending_)
          if (e.name == in.arg) w = &e;
        if (w != nullptr) {
          st[sp++] = w->value;
          break;
        }
        const Value* v = ctx_.vars().Find(p.names[static_cast<std::size_t>(in.arg)]);
        if (v == nullptr || !v->is_num()) return false;
        st[sp++] = Num{v->num(), v->decimals()};
        break;
      }
      case Op::kAdd:
        --sp;
        st[sp - 1] = Add(st[sp - 1], st[sp]);
        break;
      case Op::kSub:
        --sp;
        st[sp - 1] = Sub(st[sp - 1], st[sp]);
        break;
      case Op::kMul:
        --sp;
        st[sp - 1] = Mul(st[sp - 1], st[sp]);
        break;
      case Op::kDiv:
        --sp;
        if (st[sp].v == 0) return false;
        st[sp - 1] = Div(st[sp - 1], st[sp], div_dec);
        break;
      case Op::kDrop:
        --sp;
        break;
      case Op::kPow:
        --sp;
        if (st[sp - 1].v <= 0) return false;
        st[sp - 1] = Pow(st[sp - 1], st[sp], div_dec);
        break;
      case Op::kInt:
      case Op::kInr:
      case Op::kAbs:
      case Op::kExp:
      case Op::kSqr:
      case Op::kLog:
      case Op::kSqrt: {
        static constexpr Fn kFns[] = {Fn::kInt, Fn::kInr, Fn::kAbs, Fn::kExp,
                                      Fn::kSqr, Fn::kLog, Fn::kSqrt};
        if (!Apply(kFns[in.op - Op::kInt], st[sp - 1], div_dec, &st[sp - 1])) return false;
        break;
      }
      case Op::kIifJump:
        --sp;
        if (!(st[sp].v <= 0)) pc = static_cast<std::size_t>(in.arg) - 1;
        break;
      case Op::kCaseJump:
        --sp;
        if (!(st[sp].v == 0)) pc = static_cast<std::size_t>(in.arg) - 1;
        break;
      case Op::kJump:
        pc = static_cast<std::size_t>(in.arg) - 1;
        break;
      case Op::kFail:
        return false;
      case Op::kResult:
        result = st[--sp];
        break;
      case Op::kAssign: {
        result = st[--sp];
        Pending* w = nullptr;
        for (Pending& e : pending_)
          if (e.name == in.arg) w = &e;
        if (w != nullptr) {
          w->value = result;
        } else {
          const bool existing =
              ctx_.vars().Find(p.names[static_cast<std::size_t>(in.arg)]) != nullptr;
          pending_.push_back({in.arg, result, existing});
        }
        break;
      }
    }
  }
  for (const Pending& e : pending_)
    if (e.existing)
      *ctx_.vars().Find(p.names[static_cast<std::size_t>(e.name)]) = Value::Num(e.value.v, e.value.dec);
  pending_.clear();
  *out = result;
  return true;
}

void FormulaEngine::Assign(std::string_view name, Num value) {
  for (WorkVar& w : work_) {
    if (w.view() == name) {
      w.value = value;
      return;
    }
  }
  if (Value* existing = ctx_.vars().Find(name)) {
    *existing = Value::Num(value.v, value.dec);
    return;
  }
  WorkVar w;
  w.len = static_cast<int>(name.copy(w.name, sizeof w.name));
  w.value = value;
  work_.push_back(w);
}

bool FormulaEngine::ReadName(std::string_view name, Num* out) {
  WorkArea& area = ctx_.area();
  if (area.used()) {
    // The first field of that name, learnt once per remembered token and
    // open table (the fields of an open table do not change).
    FormulaScanner::NameHint* hint = scanner_.hint();
    const std::vector<FieldDesc>& fields = area.Fields();
    int found = -1;
    if (hint != nullptr && hint->serial == area.serial()) {
      found = hint->index;
    } else {
      // Field names are stored in capitals, as formula names are written.
      // Names are short: compared here rather than by a library call.
      const std::size_t n = name.size();
      for (std::size_t i = 0; i < fields.size() && found < 0; ++i) {
        const std::string& f = fields[i].name;
        if (f.size() != n) continue;
        std::size_t k = 0;
        while (k < n && f[k] == name[k]) ++k;
        if (k == n) found = static_cast<int>(i);
      }
      if (hint != nullptr) *hint = {area.serial(), found};
    }
    if (found >= 0) return ReadFormulaField(area, found, out);
  }
  for (const WorkVar& w : work_) {
    if (w.view() == name) {
      *out = w.value;
      return true;
    }
  }
  // A logical variable stays unreadable: TOKENERROR, the outcome of the
  // formula before, must not become a figure of this one.
  const Value* v = ctx_.vars().Find(name);
  if (v == nullptr || !v->is_num()) return false;
  *out = Num{v->num(), v->decimals()};
  return true;
}

void FormulaEngine::PUSHF() {
  if (stack_top_ == kMaxStack) {
    error_ = true;
    ++refused_;
    return;
  }
  ++stack_top_;
  resul_[stack_top_] = curresul_;
  opera_[stack_top_] = curopera_;
  state_[stack_top_] = curstate_;
}

void FormulaEngine::POPF() {
  if (refused_ > 0) {  // matches a refused save: nothing was stored
    --refused_;
    return;
  }
  if (stack_top_ == 0) return;
  curresul_ = resul_[stack_top_];
  curopera_ = opera_[stack_top_];
  curstate_ = state_[stack_top_];
  --stack_top_;
}

FormulaEngine::Num FormulaEngine::OpenLevel(int state) {
  PUSHF();
  curresul_ = Num{};
  curopera_ = tok::kPlus;
  curstate_ = state;
  const Num r = Parse();
  POPF();
  return r;
}

// Step 1 of a level: one operand into curvalue_. False when the level must
// return at once.
bool FormulaEngine::Operand() {
  const std::string_view token = scanner_.NEXTTOKEN();
  curtypet_ = scanner_.NEXTTYPET();
  switch (curtypet_) {
    case tok::kName:
      if (!ReadName(token, &curvalue_)) {
        error_ = true;
        return false;
      }
      return true;
    case tok::kNumber:
      curvalue_ = NumberOf(token);
      return true;
    case tok::kLParen:
      curvalue_ = OpenLevel(kParen);
      return true;
    case tok::kFunction: {
      const Fn fn = FunctionOf(token);  // the token text is gone after the argument
      PUSHF();
      curresul_ = Num{};
      curopera_ = tok::kPlus;
      curstate_ = kParen;
      const Num x = Parse();
      const bool domain_error = !Apply(fn, x, ctx_.settings().decimals, &curvalue_);
      if (domain_error) error_ = true;
      POPF();
      return !domain_error;
    }
    case tok::kIif:
    case tok::kCase: {
      const bool iif = curtypet_ == tok::kIif;
      PUSHF();
      curresul_ = Num{};
      curopera_ = tok::kPlus;
      curstate_ = kArgument;
      const double c = Parse().v;
      if (iif ? c <= 0 : c == 0) {
        curresul_ = Num{};
        curopera_ = tok::kPlus;
        curstate_ = kArgument;
        curvalue_ = Parse();
        if (!error_) error_ = scanner_.NEXTPAREN();
      } else {
        if (!error_) error_ = scanner_.NEXTCOMMA();
        curresul_ = Num{};
        curopera_ = tok::kPlus;
        curstate_ = kParen;
        curvalue_ = Parse();
      }
      POPF();
      return true;
    }
    default:  // end, an operator, ")", ",", ";", an error token
      error_ = true;
      return false;
  }
}

FormulaEngine::Num FormulaEngine::Parse() {
  while (!error_) {
    if (!Operand()) return curresul_;

    // The operator, read even when a nested level has just failed.
    scanner_.NEXTTOKEN();
    curtypet_ = scanner_.NEXTTYPET();

    if ((curtypet_ == tok::kMul || curtypet_ == tok::kDiv) &&
        (curopera_ == tok::kPlus || curopera_ == tok::kMinus)) {
      PUSHF();
      curresul_ = curvalue_;
      curopera_ = curtypet_;
      curstate_ = kProduct;
      curvalue_ = Parse();
      POPF();
    } else if (curtypet_ == tok::kPower) {
      if (curvalue_.v <= 0) {
        error_ = true;
        return curresul_;
      }
      PUSHF();
      curresul_ = curvalue_;  // the base
      PUSHF();
      curresul_ = Num{};
      curopera_ = tok::kPlus;
      curstate_ = kExponent;
      const Num e = Parse();
      POPF();
      curvalue_ = Pow(curresul_, e, ctx_.settings().decimals);
      POPF();
    }

    switch (curopera_) {
      case tok::kPlus:
        curresul_ = Add(curresul_, curvalue_);
        break;
      case tok::kMinus:
        curresul_ = Sub(curresul_, curvalue_);
        break;
      case tok::kMul:
        curresul_ = Mul(curresul_, curvalue_);
        break;
      case tok::kDiv:
        if (curvalue_.v == 0) {
          error_ = true;
          return curresul_;
        }
        curresul_ = Div(curresul_, curvalue_, ctx_.settings().decimals);
        break;
      default:  // any other pending token does nothing
        break;
    }

    curopera_ = curtypet_;

    switch (curtypet_) {
      case tok::kRParen:
        if (curstate_ != kParen && curstate_ != kProduct && curstate_ != kExponent) error_ = true;
        return curresul_;
      case tok::kComma:
        if (curstate_ != kArgument && curstate_ != kProduct && curstate_ != kExponent)
          error_ = true;
        return curresul_;
      case tok::kEnd:
      case tok::kSemicolon:
        if (curstate_ != kStatement && curstate_ != kProduct && curstate_ != kExponent)
          error_ = true;
        return curresul_;
      case tok::kPlus:
      case tok::kMinus:
        if (curstate_ == kProduct || curstate_ == kExponent) return curresul_;
        break;
      case tok::kMul:
      case tok::kDiv:
        if (curstate_ == kExponent) return curresul_;
        break;
      case tok::kError:
        error_ = true;
        return curresul_;
      default:
        break;
    }
  }
  return curresul_;
}

Value FormulaEngine::PARSE() {
  const Num r = Parse();
  return Value::Num(r.v, r.dec);
}

void FormulaEngine::PARSEERROR() {
  const int position = scanner_.POSERROR();
  const Value* x = ctx_.vars().Find("X_SRM");
  const int x_srm = x != nullptr && x->is_num() ? static_cast<int>(x->num()) : 39;
  // The sink may run code that evaluates formulas itself: hand it a copy.
  const std::string text = formula_;
  sink_->Show(ctx_, text, position, x_srm - 37 + std::min(position, 72));
}

}  // namespace velt
