/*
 * Turns expression texts into shared trees and evaluates them against the open tables, the
 * variables and the function table. Compile substitutes macros and looks the text up in a cache.
 * Run then sets up a RunState, and EvalNode walks the tree, with EvalBool taking over wherever a
 * logical result is needed. KeyOf and ConditionOf return callables meant for one call per record:
 * they try shortcuts on the record's bytes first and fall back to a full run inside RunAsking,
 * which takes faults to the handler. The current owner, frame and depth are members of the
 * evaluator, so runs may nest but not overlap in parallel. Tree nodes are const yet carry learnt
 * field indexes and function pointers, which serials and versions keep valid.
 */
#include "runtime/expr/evaluator.h"

#include <array>
#include <new>
#include <optional>
#include <type_traits>

#include "runtime/expr/ast.h"
#include "runtime/expr/context.h"
#include "runtime/expr/eval_error.h"
#include "runtime/expr/messages.h"
#include "runtime/expr/operators.h"
#include "runtime/expr/record_condition.h"
#include "runtime/expr/str_key.h"
#include "runtime/value/number_rules.h"

namespace velt {

// Parameters of one running code block; `parent` is the frame of the block
// that was running when this block was made (so nested blocks see it).
struct Frame {
  // One slot per declared parameter, in order; a kLocal node's index points into it.
  std::vector<Value> vals;
  std::shared_ptr<Frame> parent;
};

// A code block as a value. The prototype is a raw pointer into the tree of the expression it was
// written in, so the block shares ownership of that expression and stays callable after the
// compile cache has dropped it.
class BlockImpl final : public CodeBlock {
 public:
  BlockImpl(std::shared_ptr<const CompiledExpr> owner, const BlockProto* proto,
            std::shared_ptr<Frame> captured)
      : owner_(std::move(owner)), proto_(proto), captured_(std::move(captured)) {}
  Value Call(Context& ctx, std::span<const Value> args) const override {
    return ctx.eval().RunBlock(*this, args);
  }
  const std::string& text() const override { return proto_->text; }

 private:
  friend class Evaluator;
  std::shared_ptr<const CompiledExpr> owner_;
  const BlockProto* proto_;
  // The frame itself is shared, not a copy of its values: an assignment to an outer parameter
  // inside the block is seen by every other holder of that frame.
  std::shared_ptr<Frame> captured_;
};

// Saves and restores what a nested run changes, on every way out.
struct Evaluator::RunState {
  Evaluator& e;
  const CompiledExpr* owner;
  std::shared_ptr<Frame> frame;
  // Takes the running frame out of the evaluator and keeps it here until the destructor puts it
  // back. The owner is held as a raw pointer, so the caller must keep the expression alive for the
  // whole run.
  RunState(Evaluator& ev, const CompiledExpr* new_owner, std::shared_ptr<Frame> new_frame)
      : e(ev), owner(ev.owner_), frame(std::move(ev.frame_)) {
    // A constructor that throws gets no destructor call, so the depth and the frame are put back
    // by hand before the fault is raised.
    if (++e.depth_ > kMaxRunDepth) {
      --e.depth_;
      e.frame_ = std::move(frame);
      ThrowEval(gen::kComplexity, std::string(msg::kComplexity));
    }
    e.owner_ = new_owner;
    e.frame_ = std::move(new_frame);
  }
  ~RunState() {
    --e.depth_;
    e.owner_ = owner;
    e.frame_ = std::move(frame);
  }
};

namespace {

// Counts one level of tree descent in the same counter as RunState. Deep nesting inside one text
// and recursion through blocks and macros thus share one limit, and both end in an EvalError
// instead of exhausting the native stack.
struct DepthCount {
  int& d;
  explicit DepthCount(int& depth) : d(depth) {
    if (++d > Evaluator::kMaxRunDepth) {
      --d;
      ThrowEval(gen::kComplexity, std::string(msg::kComplexity));
    }
  }
  ~DepthCount() { --d; }
};

// Calls with more arguments than this go through a vector in CallFunction.
constexpr std::size_t kInlineArgs = 4;

// Up to kInlineArgs argument values on the stack, constructed as they come.
class InlineArgs {
 public:
  // The buffer is raw bytes with the first n_ slots constructed. Copying is disabled because a
  // bytewise copy would destroy the same values twice.
  InlineArgs() = default;
  InlineArgs(const InlineArgs&) = delete;
  InlineArgs& operator=(const InlineArgs&) = delete;
  ~InlineArgs() {
    // Destroys just the slots that were filled, so a fault while a later argument is being
    // evaluated still releases the earlier ones.
    for (std::size_t i = 0; i < n_; ++i) data()[i].~Value();
  }
  // There is no bounds check: the caller must not push more than kInlineArgs values.
  void Push(Value&& v) { new (data() + n_++) Value(std::move(v)); }
  Args span() const { return Args(data(), n_); }

 private:
  // The storage is declared as bytes, so launder is needed to reach the Value objects created in
  // it by placement new.
  Value* data() { return std::launder(reinterpret_cast<Value*>(buf_)); }
  const Value* data() const { return std::launder(reinterpret_cast<const Value*>(buf_)); }
  alignas(Value) unsigned char buf_[kInlineArgs * sizeof(Value)];
  std::size_t n_ = 0;
};

[[noreturn]] void NoVar(const std::string& name) {
  ThrowEval(gen::kNoVar, std::string(msg::kNoVar), name);
}

}  // namespace

namespace {

// What a name stands for in the table open in `a`, learnt once per table.
void LearnField(const WorkArea& a, const Node& n) {
  // A name that is not a field is remembered too, as a negative index with type 0, so a variable
  // used in a filter does not cost a field search on every record.
  n.cache_field = a.FieldIndex(n.name);
  n.cache_type = n.cache_field >= 0 ? static_cast<char>(a.Field(n.cache_field).type) : 0;
  n.cache_serial = a.serial();
}

}  // namespace

// Inline: filters and keys run this for every record; the index learnt for
// the table now open is kept until another table is opened in its place.
inline bool Evaluator::FieldIndexOf(WorkArea& a, const Node& n, int* index) {
  // A node remembers one table at a time. A changed serial makes it learn again; an area with no
  // table gives false and leaves the node's memory as it was.
  if (n.cache_serial != a.serial()) {
    if (!a.used()) return false;
    LearnField(a, n);
  }
  *index = n.cache_field;
  return n.cache_field >= 0;
}

Evaluator::Evaluator(Context& ctx) : ctx_(ctx) {}
Evaluator::~Evaluator() = default;

// Returns shared ownership, so a caller's expression survives a later clearing of the cache. The
// cache key is the text after substitution: when a macro variable changes, the same source text
// leads to another entry.
std::shared_ptr<const CompiledExpr> Evaluator::Compile(std::string_view text) {
  std::string substituted;
  if (text.find('&') != std::string_view::npos) {
    substituted = Substitute(text);
    text = substituted;
  }
  auto it = cache_.find(text);
  if (it != cache_.end()) return it->second;
  // A parse that throws leaves the cache untouched, so a faulty text is parsed again, and reported
  // again, at the next use.
  std::shared_ptr<const CompiledExpr> code = ParseExpression(text, kMaxDepth);
  // Texts built at run time could grow the cache without end.
  if (cache_.size() >= 20000) cache_.clear();
  // The key must be a copy: the view may point into the local substituted string or into the
  // caller's buffer.
  cache_.emplace(std::string(text), code);
  return code;
}

// Starts with no frame, so a text run from inside a block, a macro for instance, cannot see that
// block's parameters.
Value Evaluator::Run(const CompiledExpr& code) {
  RunState state(*this, &code, nullptr);
  return EvalNode(*code.root);
}

bool Evaluator::RunCondition(const CompiledExpr& code) {
  RunState state(*this, &code, nullptr);
  // The null operator name makes a non-logical result at the root be reported with the
  // expression's own text.
  return EvalBool(*code.root, nullptr);
}

// Replaces &name by the text of a character variable in a single pass; inserted text is not
// scanned again. With NAME holding "AB", "&NAME.1" becomes "AB1" and "&NAME..1" becomes "AB.1".
// Quotes have no special meaning here, so a macro inside a string literal is replaced as well.
std::string Evaluator::Substitute(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto name_start = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  auto name_char = [&](unsigned char c) { return name_start(c) || (c >= '0' && c <= '9'); };
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // An ampersand not followed by a letter or underscore, such as "&(", is copied unchanged and
    // left to the parser.
    if (c != '&' || i + 1 >= text.size() || !name_start(text[i + 1])) {
      out += c;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < text.size() && name_char(text[j])) ++j;
    const Value* v = ctx_.vars().Find(text.substr(i + 1, j - i - 1));
    if (v == nullptr || !v->is_char()) {
      out.append(text.substr(i, j - i));  // stays as written
      i = j;
      continue;
    }
    out += v->str();
    // One dot directly after the name marks its end and is swallowed, which lets letters or digits
    // follow the inserted text.
    if (j < text.size() && text[j] == '.') ++j;
    i = j;
  }
  return out;
}

// A text that is itself a block literal becomes a block without a run. Other texts are evaluated
// and must yield a block, for example a variable that holds one.
BlockPtr Evaluator::CompileBlock(std::string_view block_text) {
  std::shared_ptr<const CompiledExpr> code = Compile(block_text);
  if (code->root->kind == NodeKind::kBlock)
    return std::make_shared<BlockImpl>(code, code->root->block.get(), nullptr);
  Value v = Run(*code);
  if (!v.is_block())
    ThrowEval(gen::kSyntax, std::string(msg::kSyntax), std::string(block_text.substr(0, 60)));
  return v.block();
}

Value Evaluator::CallBlock(const Value& block, Args args) {
  if (!block.is_block()) ThrowEval(gen::kArg, std::string(msg::kArg), "EVAL");
  return block.block()->Call(ctx_, args);
}

Value Evaluator::RunBlock(const BlockImpl& b, Args args) {
  std::shared_ptr<Frame> frame;
  // A block without parameters still gets an empty frame if it captured one. Locals are addressed
  // by how many frames to climb, so leaving out a level would make an inner block read the wrong
  // frame.
  if (!b.proto_->params.empty() || b.captured_) {
    frame = std::make_shared<Frame>();
    frame->vals.resize(b.proto_->params.size());
    // Missing arguments leave default values in their slots, and surplus arguments are ignored.
    for (std::size_t i = 0; i < frame->vals.size() && i < args.size(); ++i)
      frame->vals[i] = args[i];
    frame->parent = b.captured_;
  }
  // The block's own expression becomes the owner, not the caller's, since MakeBlock hands the
  // current owner to blocks created in the body.
  RunState state(*this, b.owner_.get(), std::move(frame));
  return EvalNode(*b.proto_->body);
}

namespace {

// Runs `body` with area `area` selected (0: as it is), restoring the selection.
template <typename F>
auto InArea(WorkAreas& areas, int area, F&& body) {
  // With nothing to switch, the body runs without a restore step, so a selection changed by the
  // body itself stays changed.
  if (area == 0 || area == areas.current_number()) return body();
  struct Restore {
    WorkAreas& a;
    int n;
    // Runs after the result has been built and also when the body throws, so the handler later
    // sees the caller's selection.
    ~Restore() { a.Select(n); }
  } restore{areas, areas.current_number()};
  areas.Select(area);
  return body();
}

}  // namespace

namespace {

// The faults a key or condition was told to skip. The same fault on a later
// record gets the same default without asking again: an index build or a
// filtered scan would otherwise show one alert per record.
struct SkippedFault {
  ErrorInfo info;
  Value value;
};
using SkippedFaults = std::vector<SkippedFault>;

// Two faults count as the same when generic code, subsystem code, description and operation all
// agree. A retry answer is not remembered, so if the second attempt fails, the handler is asked
// again.
Value RaiseOnce(Context& ctx, SkippedFaults& skipped, const ErrorInfo& e, bool* retry) {
  *retry = false;
  for (const SkippedFault& s : skipped)
    if (e.gen_code == s.info.gen_code && e.sub_code == s.info.sub_code &&
        e.description == s.info.description && e.operation == s.info.operation)
      return s.value;
  ErrorResult r = ctx.RaiseError(e);
  if (r.action == ErrorResult::Action::kRetry) {
    *retry = true;
    return Value();
  }
  // At most 16 kinds of fault are remembered per callable. Further kinds still work, but ask the
  // handler each time.
  if (skipped.size() < 16) skipped.push_back(SkippedFault{e, r.value});
  return r.value;
}

}  // namespace

namespace {

// Runs `run` with area `area` current; a fault goes to the handler (once per
// kind of fault, see RaiseOnce) and a retry runs it again. Keys and filters
// run this for every record, so the clean path builds nothing.
template <class Run>
auto RunAsking(Context& ctx, int area, SkippedFaults& skipped, Run run,
               Value (*from_default)(const Value&)) -> decltype(run()) {
  // Loops until a run succeeds or the handler settles for a default. Only EvalError is caught, so
  // a ProgramExit thrown by a function or by the handler passes straight through.
  for (;;) {
    std::optional<ErrorInfo> info;
    try {
      return InArea(ctx.areas(), area, run);
    } catch (const EvalError& e) {
      // The fault is copied out so that the handler runs after the catch block has ended, with no
      // exception still being handled.
      info.emplace(e.info());
    }
    bool retry = false;
    Value v = RaiseOnce(ctx, skipped, *info, &retry);
    if (!retry) {
      // A condition whose default is not a logical value counts as false; a key passes its default
      // through from_default.
      if constexpr (std::is_same_v<decltype(run()), bool>)
        return v.is_bool() && v.log();
      else
        return from_default(v);
    }
  }
}

Value AsIs(const Value& v) { return v; }

}  // namespace

// The text is compiled once here, so macros in it are fixed at this moment and not looked up per
// record. The callable holds a raw pointer to the evaluator and must not outlive it. Copies of the
// callable share one list of skipped faults.
KeyFn Evaluator::KeyOf(std::string_view text, int area) {
  std::shared_ptr<const CompiledExpr> code = Compile(text);
  auto skipped = std::make_shared<SkippedFaults>();
  // These are pointers into the tree; the callable captures the expression as well, which keeps
  // them valid.
  auto str_parts = std::make_shared<const std::vector<const Node*>>(StrKeyParts(*code->root));
  return [this, code, area, skipped, str_parts]() -> Value {
    // A key that is one field of the area (the commonest index and sum) is
    // read straight from the record.
    const Node& root = *code->root;
    if (!fast_paths_) return RunAsking(ctx_, area, *skipped, [&] { return Run(*code); }, AsIs);
    if (root.kind == NodeKind::kName) {
      // Area 0 means whichever area is current at the time of the call, not at the time the key
      // was made.
      WorkArea& a = area ? ctx_.areas().area(area) : ctx_.areas().current();
      int i;
      // A name that is no field of the table, such as a variable, drops through to the full run.
      if (FieldIndexOf(a, root, &i)) return a.Get(i);
    }
    Value quick;
    if (!str_parts->empty() && StrOfFields(*str_parts, area, &quick)) return quick;
    return RunAsking(ctx_, area, *skipped, [&] { return Run(*code); }, AsIs);
  };
}

// str(N1)+str(N2)+... when every name is a numeric field of the area and str
// is the run-time's own: the text is assembled from the record without
// values or a run. False leaves the key to the full evaluation.
bool Evaluator::StrIsBuiltin() {
  // The answer is kept until the table's version moves, so a program that registers its own STR
  // turns the shortcut off from the next key on.
  FunctionTable& table = ctx_.functions();
  if (str_checked_ != table.version()) {
    str_builtin_ = table.IsBuiltin("STR");
    str_checked_ = table.version();
  }
  return str_builtin_;
}

bool Evaluator::StrOfFields(const std::vector<const Node*>& names, int area, Value* out) {
  if (!StrIsBuiltin()) return false;
  WorkArea& a = area ? ctx_.areas().area(area) : ctx_.areas().current();
  std::string s;
  // Every name is checked before any text is built. This pass also refreshes each node's learnt
  // index, which the second pass uses without checking.
  for (const Node* n : names) {
    int i;
    if (!FieldIndexOf(a, *n, &i) || n->cache_type != static_cast<char>(FieldType::kNumeric))
      return false;
  }
  for (const Node* n : names) {
    const FieldDesc& f = a.Field(n->cache_field);
    std::string_view raw = a.GetRaw(n->cache_field);
    // The stored bytes serve as the str() text when they fill the field's width and StrOfRawIsRaw
    // accepts them; otherwise the number is formatted to the field's width and decimals.
    if (raw.size() == static_cast<std::size_t>(f.width) && StrOfRawIsRaw(raw, f.decimals)) {
      s.append(raw);
    } else {
      Value v = a.Get(n->cache_field);
      s += FormatNumber(v.num(), f.width, f.decimals);
    }
  }
  *out = Value::Char(std::move(s));
  return true;
}

// Describes a key by the numeric fields whose bytes form it, as indexes in the table open now. An
// empty result means the key has no such form, and the ordinary key callable must be used.
FieldBytesKey Evaluator::FieldBytesKeyOf(std::string_view text, int area) {
  std::shared_ptr<const CompiledExpr> code;
  try {
    code = Compile(text);
  } catch (const EvalError&) {
    // A text that does not compile is not reported from here; the caller just gets the empty
    // answer.
    return {};
  }
  WorkArea& a = area ? ctx_.areas().area(area) : ctx_.areas().current();
  if (!a.used()) return {};
  FieldBytesKey key;
  for (const Node* n : StrKeyParts(*code->root)) {
    const int i = a.FieldIndex(n->name);
    if (i < 0 || a.Field(i).type != FieldType::kNumeric) return {};
    key.fields.push_back(i);
  }
  // Checked at each use, as KeyOf's own quick path checks it.
  if (!key.fields.empty()) key.usable = [this] { return fast_paths_ && StrIsBuiltin(); };
  // The fields the key depends on. A key that is one plain field name gets that field here
  // whatever its type, even when it cannot be put together from bytes.
  key.reads = key.fields;
  if (code->root->kind == NodeKind::kName) {
    const int i = a.FieldIndex(code->root->name);
    if (i >= 0) key.reads = {i};
  }
  return key;
}

// The compiled form of one condition for the table it was last run on,
// made again when another table is open there or a function is registered.
struct ConditionProgram {
  // Starts as null, which matches no real area, so the first use builds the program.
  const WorkArea* area = nullptr;
  uint64_t serial = 0;
  uint64_t functions = 0;
  std::unique_ptr<RecordCondition> program;
};

// What ConditionOf gives: a named type, so that a scan can find the compiled
// program of the area's filter (CondFn::target) and run it itself.
struct ConditionCall {
  Evaluator* ev;
  std::shared_ptr<const CompiledExpr> code;
  int area;
  // Shared pointers, because std::function copies its target: all copies of one condition use the
  // same remembered answers and the same compiled program.
  std::shared_ptr<SkippedFaults> skipped;
  std::shared_ptr<ConditionProgram> compiled;
  bool operator()() const { return ev->RunConditionCall(*this); }
};

CondFn Evaluator::ConditionOf(std::string_view text, int area) {
  return ConditionCall{this, Compile(text), area, std::make_shared<SkippedFaults>(),
                       std::make_shared<ConditionProgram>()};
}

const RecordCondition* Evaluator::ProgramFor(const ConditionCall& call, WorkArea& a) {
  ConditionProgram& c = *call.compiled;
  // All three must match: the program is built for one area, for the table open there and for the
  // functions registered then. A null result of Build is kept under the same marks, so an
  // unsuitable condition is not tried again on every record.
  if (c.serial != a.serial() || c.area != &a || c.functions != ctx_.functions().version()) {
    c.program = RecordCondition::Build(*call.code->root, a, ctx_.functions());
    c.area = &a;
    c.serial = a.serial();
    c.functions = ctx_.functions().version();
  }
  // The full run would count its depth from here; near the limit it decides.
  if (c.program && depth_ + call.code->root->height < kMaxRunDepth) return c.program.get();
  // Null means the caller must run the condition in full, either because it has no program or
  // because its tree could reach the depth limit, where the full run raises the complexity fault.
  return nullptr;
}

// Tries the compiled program, then a single field comparison, then the full run. The first two
// skip the handler, so they must give up on whatever they cannot decide.
bool Evaluator::RunConditionCall(const ConditionCall& call) {
  if (fast_paths_) {
    WorkArea& a = call.area ? ctx_.areas().area(call.area) : ctx_.areas().current();
    const RecordCondition* program = ProgramFor(call, a);
    const char* record;
    if (program && (record = a.RecordBytes()) != nullptr) {  // at EOF the full run decides
      // SET EXACT is passed on each run, not built into the program, so changing it takes effect
      // on the next record.
      RecordCondition::Result r = program->Run(record, ctx_.settings().exact);
      // kGeneral means that the program could not decide this record; the later steps then
      // evaluate it from the start.
      if (r != RecordCondition::kGeneral) {
        ++compiled_runs_;
        return r == RecordCondition::kTrue;
      }
    }
    bool quick;
    if (QuickComparison(*call.code->root, call.area, &quick)) return quick;
  }
  return RunAsking(ctx_, call.area, *call.skipped, [&] { return RunCondition(*call.code); }, AsIs);
}

const RecordCondition* Evaluator::CompiledCondition(const CondFn& cond, WorkArea& a) {
  // Gives null when the CondFn wraps some other callable, so arbitrary conditions can be passed
  // in.
  const ConditionCall* call = cond.target<ConditionCall>();
  if (call == nullptr || call->ev != this || !fast_paths_) return nullptr;
  // Its fields must be those of `a`: the area it names, or the current one.
  WorkArea& its = call->area ? ctx_.areas().area(call->area) : ctx_.areas().current();
  if (&its != &a) return nullptr;
  // The pointer belongs to the condition's shared state. It stays valid until that state is
  // rebuilt or released, so a scan must not keep it across a change of table or functions.
  return ProgramFor(*call, a);
}

// The name is compiled like any expression, and its root decides where the value goes. Each step
// of a macro that names another macro takes a run level, so one that leads back to itself ends in
// the complexity fault.
void Evaluator::AssignByName(std::string_view name, Value v) {
  std::shared_ptr<const CompiledExpr> code = Compile(name);
  const Node& target = *code->root;
  switch (target.kind) {
    case NodeKind::kName:
    case NodeKind::kMemvar:
    case NodeKind::kAliasField:
    case NodeKind::kIndex:
    case NodeKind::kMacro: {
      RunState state(*this, code.get(), nullptr);
      Store(target, v);
      return;
    }
    default:
      ThrowEval(gen::kSyntax, std::string(msg::kSyntax), std::string(name.substr(0, 60)));
  }
}

// Finds the type by really evaluating the text, so functions called in it do run. Every exception,
// ProgramExit included, becomes 'U', as noexcept requires.
char Evaluator::TypeOf(std::string_view text) noexcept {
  bool was_quiet = quiet_;
  quiet_ = true;
  char t = 'U';
  try {
    t = Eval(text).TypeLetter();
  } catch (...) {
    t = 'U';
  }
  // Restores the earlier value instead of false, so a nested probe does not end the quiet mode of
  // the outer one.
  quiet_ = was_quiet;
  return t;
}

ErrorResult Evaluator::Raise(const ErrorInfo& e) {
  // Throwing instead of asking lets the fault travel up to TypeOf without a dialogue.
  if (quiet_) throw EvalError(e);
  return ctx_.RaiseError(e);
}

// Asks the handler directly instead of throwing, so its number replaces this one result and the
// rest of the expression goes on. A default that is not a number, such as false, becomes 0.
Value Evaluator::DivideByZero(const char* op) {
  // type() probes without a dialogue; the handler's answer would be 0 anyway.
  if (quiet_) return Value::Num(0, 0);
  ErrorInfo e;
  e.gen_code = gen::kZeroDiv;
  e.subsystem = "BASE";
  e.sub_code = 1340;
  e.description = std::string(msg::kZeroDiv);
  e.operation = op;
  e.can_default = true;
  ErrorResult r = Raise(e);
  return r.value.is_num() ? r.value : Value::Num(0, 0);
}

WorkArea* Evaluator::AliasArea(const Node& n) {
  WorkAreas& areas = ctx_.areas();
  if (n.alias.empty()) return &areas.current();
  WorkArea* a = nullptr;
  // A single letter in range is read as an area number before aliases are searched: "C" gives 'C'
  // - 'A' + 1 = 3. A table whose alias is such a letter is not found by it.
  if (n.alias.size() == 1 && n.alias[0] >= 'A' && n.alias[0] < 'A' + WorkAreas::kCount) {
    a = &areas.area(n.alias[0] - 'A' + 1);
  } else {
    a = areas.Find(n.alias);
  }
  // An unknown alias and an area without a table raise the same fault, so callers get an area with
  // an open table whenever an alias was written.
  if (a == nullptr || !a->used()) ThrowEval(gen::kNoAlias, std::string(msg::kNoAlias), n.alias);
  return a;
}

Value Evaluator::ReadName(const Node& n) {
  WorkArea& a = ctx_.areas().current();
  int i;
  // A field hides a variable of the same name when reading; Store looks in the opposite order.
  if (FieldIndexOf(a, n, &i)) return a.Get(i);
  if (Value* v = ctx_.vars().FindCanonical(n.name)) return *v;
  NoVar(n.name);
}

// There is no fall back to variables: a name written with an alias must be a field.
Value Evaluator::ReadAliasField(const Node& n) {
  WorkArea* a = AliasArea(n);
  int i;
  if (FieldIndexOf(*a, n, &i)) return a->Get(i);
  NoVar(n.alias.empty() ? n.name : n.alias + "->" + n.name);
}

// Repeats the write while the handler says retry. On the default answer it returns quietly with
// the value not stored, and the expression continues.
void Evaluator::PutField(WorkArea& a, int index, const Value& v) {
  for (;;) {
    Status s = a.Put(index, v);
    if (s.ok()) return;
    if (Raise(s.info()).action != ErrorResult::Action::kRetry) return;
  }
}

Value Evaluator::CallFunction(const Node& n) {
  FunctionTable& table = ctx_.functions();
  const NativeFn* fn = n.fn;
  // The pointer kept in the node is trusted only for the table version it was found under. The
  // search comes before the arguments, so an unknown function fails without evaluating them.
  if (fn == nullptr || n.fn_version != table.version()) {
    fn = table.Find(n.name);
    if (fn == nullptr) ThrowEval(gen::kNoFunc, std::string(msg::kNoFunc), n.name);
    n.fn = fn;
    n.fn_version = table.version();
  }
  std::size_t argc = n.kids.size();
  if (argc <= kInlineArgs) {
    // Arguments are built in place: no default construction and move per call.
    InlineArgs args;
    // Arguments are evaluated left to right, as in the vector branch below.
    for (std::size_t i = 0; i < argc; ++i) args.Push(EvalNode(*n.kids[i]));
    return (*fn)(ctx_, args.span());
  }
  std::vector<Value> args;
  args.reserve(argc);
  for (std::size_t i = 0; i < argc; ++i) args.push_back(EvalNode(*n.kids[i]));
  return (*fn)(ctx_, Args(args.data(), argc));
}

Value Evaluator::EvalMacro(const Node& n) {
  Value text = EvalNode(*n.kids[0]);
  if (!text.is_char()) ThrowEval(gen::kArg, std::string(msg::kArg), "&");
  // Compiled at each evaluation, because the text may differ each time; a repeated text is found
  // in the cache. The local pointer keeps the tree alive if the nested run clears that cache.
  std::shared_ptr<const CompiledExpr> code = Compile(text.str());
  return Run(*code);
}

Value Evaluator::MakeBlock(const Node& n) {
  // The current owner is a raw pointer; shared_from_this turns it back into ownership, which
  // requires that every expression run here is held by a shared_ptr.
  std::shared_ptr<const CompiledExpr> owner = owner_->shared_from_this();
  return Value::Block(std::make_shared<BlockImpl>(std::move(owner), n.block.get(), frame_));
}

void Evaluator::Store(const Node& target, const Value& v) {
  switch (target.kind) {
    case NodeKind::kName: {
      // An existing variable is tried before a field, so where both exist a plain assignment
      // leaves the record alone.
      if (Value* var = ctx_.vars().FindCanonical(target.name)) {
        *var = v;
        return;
      }
      WorkArea& a = ctx_.areas().current();
      int i;
      if (FieldIndexOf(a, target, &i)) {
        PutField(a, i, v);
        return;
      }
      // Neither a variable nor a field: the name goes to the variable table instead of raising a
      // fault.
      ctx_.vars().AssignCanonical(target.name, v);
      return;
    }
    case NodeKind::kMemvar:
      ctx_.vars().AssignCanonical(target.name, v);
      return;
    case NodeKind::kAliasField: {
      WorkArea* a = AliasArea(target);
      int i;
      // Under an alias a missing field is a fault, since no variable could be meant.
      if (!FieldIndexOf(*a, target, &i)) NoVar(target.alias + "->" + target.name);
      PutField(*a, i, v);
      return;
    }
    case NodeKind::kLocal: {
      Frame* f = frame_.get();
      // Climbs the captured frames: 0 is the running block's own parameters, 1 those of the block
      // around it.
      for (int k = 0; k < target.up && f; ++k) f = f->parent.get();
      if (f == nullptr || target.index >= static_cast<int>(f->vals.size())) NoVar("?");
      f->vals[target.index] = v;
      return;
    }
    case NodeKind::kIndex: {
      Value base = EvalNode(*target.kids[0]);
      Value idx = EvalNode(*target.kids[1]);
      if (!base.is_array() || !idx.is_num()) ThrowEval(gen::kArg, std::string(msg::kArg), "[]");
      auto& items = base.array()->items;
      double k = idx.num();
      // Subscripts start at 1 and fractions are cut off. With three items, 3.9 passes and reaches
      // items[2], while 0.9 and 4 are refused; an empty array refuses everything.
      if (!(k >= 1 && k < static_cast<double>(items.size()) + 1))  // NaN too
        ThrowEval(gen::kBound, std::string(msg::kBound), "[]");
      items[static_cast<std::size_t>(k) - 1] = v;
      return;
    }
    case NodeKind::kMacro: {
      Value name = EvalNode(*target.kids[0]);
      if (!name.is_char()) ThrowEval(gen::kArg, std::string(msg::kArg), "&");
      AssignByName(name.str(), v);
      return;
    }
    default:
      ThrowEval(gen::kSyntax, std::string(msg::kSyntax), ":=");
  }
}

Value Evaluator::Assign(const Node& n) {
  Value v = EvalNode(*n.kids[1]);
  // For a compound assignment, index holds the operator's node kind; a negative index means plain
  // assignment. With x at 5, x += 2 computes 5 + 2, stores 7 and returns 7 as the value of the
  // expression.
  if (n.index >= 0) v = Arithmetic(ctx_, static_cast<NodeKind>(n.index), EvalNode(*n.kids[0]), v);
  Store(*n.kids[0], v);
  return v;
}

// The reference points either into the tree or at scratch, so the caller must keep scratch alive,
// and each operand needs one of its own.
const Value& Evaluator::Operand(const Node& n, Value& scratch) {
  if (n.kind == NodeKind::kLiteral) return n.literal;  // no copy of constants
  scratch = EvalNode(n);
  return scratch;
}

bool Evaluator::FieldOf(const Node& n, WorkArea** area, int* index) {
  WorkArea* a;
  if (n.kind == NodeKind::kName)
    a = &ctx_.areas().current();
  else if (n.kind == NodeKind::kAliasField)
    a = AliasArea(n);
  else
    return false;
  if (!FieldIndexOf(*a, n, index)) return false;
  *area = a;
  return true;
}

// Filters and keys compare fields with constants for every record: a field
// against a literal is compared on the record's bytes, without making values.
// False when `n` is not such a comparison (the caller evaluates it in full).
bool Evaluator::FieldAgainstLiteral(const Node& n, WorkArea& a, int i, bool* result) {
  // The caller must have just resolved the left side with FieldIndexOf, since cache_type is read
  // here unchecked, and the right side must be a literal.
  const Value& lit = n.kids[1]->literal;
  const Node& left = *n.kids[0];
  if (left.cache_type == static_cast<char>(FieldType::kChar) && lit.is_char() && !a.Eof()) {
    std::string_view raw = a.GetRaw(i);
    switch (n.kind) {
      case NodeKind::kExactEq:
        *result = raw == lit.str();
        return true;
      case NodeKind::kContains:
        // Containment is left to the full comparison.
        return false;
      default:
        *result = OrderingHolds(n.kind, CompareTexts(raw, lit.str(), ctx_.settings().exact));
        return true;
    }
  }
  if (left.cache_type == static_cast<char>(FieldType::kNumeric) && lit.is_num() &&
      n.kind != NodeKind::kContains) {
    // Near-equality is tested before order, so two numbers that NumbersEqual accepts are not also
    // "less". A field of 3 against a literal 5 gives -1, which makes kLt true and kGt false.
    double x = a.GetNum(i), y = lit.num();
    *result = OrderingHolds(n.kind, NumbersEqual(x, y) ? 0 : (x < y ? -1 : 1));
    return true;
  }
  return false;
}

bool Evaluator::EvalComparison(const Node& n) {
  const Node& left = *n.kids[0];
  const Node& right = *n.kids[1];
  WorkArea* a;
  int i;
  bool result;
  // The shortcut needs the literal on the right: FIELD > 5 can use it, 5 < FIELD evaluates both
  // sides.
  if (right.kind == NodeKind::kLiteral && FieldOf(left, &a, &i) &&
      FieldAgainstLiteral(n, *a, i, &result))
    return result;
  Value ta, tb;
  const Value& va = Operand(left, ta);
  const Value& vb = Operand(right, tb);
  return Compare(ctx_, n.kind, va, vb);
}

// A whole condition of the form `field op literal` on area `area` (0: the
// current one), decided without setting up a run; false when it is not one.
bool Evaluator::QuickComparison(const Node& n, int area, bool* result) {
  // The range test relies on the comparison kinds standing together in NodeKind from kEq to
  // kContains; a kind added between them would be taken for a comparison too.
  if (n.kind < NodeKind::kEq || n.kind > NodeKind::kContains || n.kids.size() != 2) return false;
  const Node& left = *n.kids[0];
  if (left.kind != NodeKind::kName || n.kids[1]->kind != NodeKind::kLiteral) return false;
  WorkArea& a = area ? ctx_.areas().area(area) : ctx_.areas().current();
  int i;
  return FieldIndexOf(a, left, &i) && FieldAgainstLiteral(n, a, i, result);
}

// Gives a plain bool without wrapping each step in a Value. `op` names the operator that wanted
// the logical value and is used for the fault text.
bool Evaluator::EvalBool(const Node& n, const char* op) {
  DepthCount depth(depth_);
  switch (n.kind) {
    case NodeKind::kAnd:
      // The right side is skipped when the left one decides, so its faults and function calls do
      // not happen: a left-hand test can guard the right-hand one.
      return EvalBool(*n.kids[0], ".AND.") && EvalBool(*n.kids[1], ".AND.");
    case NodeKind::kOr:
      return EvalBool(*n.kids[0], ".OR.") || EvalBool(*n.kids[1], ".OR.");
    case NodeKind::kNot:
      return !EvalBool(*n.kids[0], ".NOT.");
    case NodeKind::kEq:
    case NodeKind::kExactEq:
    case NodeKind::kNe:
    case NodeKind::kLt:
    case NodeKind::kLe:
    case NodeKind::kGt:
    case NodeKind::kGe:
    case NodeKind::kContains:
      return EvalComparison(n);
    default: {
      Value v = EvalNode(n);
      if (v.is_bool()) return v.log();
      ThrowEval(gen::kArg, std::string(msg::kArg),
                op ? std::string(op) : owner_->text.substr(0, 60));
    }
  }
}

Value Evaluator::EvalNode(const Node& n) {
  DepthCount depth(depth_);
  switch (n.kind) {
    case NodeKind::kLiteral:
      return n.literal;
    case NodeKind::kName:
      return ReadName(n);
    case NodeKind::kAliasField:
      return ReadAliasField(n);
    case NodeKind::kAliasExpr: {
      WorkArea* a = AliasArea(n);
      // The inner expression runs with the aliased area selected, so plain field names in it refer
      // to that table; the selection returns even on a fault.
      return InArea(ctx_.areas(), a->number(), [&] { return EvalNode(*n.kids[0]); });
    }
    case NodeKind::kMemvar: {
      // Skips the field search, so this form reaches a variable that a field of the same name
      // hides.
      if (Value* v = ctx_.vars().FindCanonical(n.name)) return *v;
      NoVar(n.name);
    }
    case NodeKind::kLocal: {
      Frame* f = frame_.get();
      for (int k = 0; k < n.up && f; ++k) f = f->parent.get();
      if (f == nullptr || n.index >= static_cast<int>(f->vals.size())) NoVar("?");
      return f->vals[n.index];
    }
    case NodeKind::kCall:
      return CallFunction(n);
    case NodeKind::kIif:
      // Only the chosen branch is evaluated.
      return EvalBool(*n.kids[0], "IIF") ? EvalNode(*n.kids[1]) : EvalNode(*n.kids[2]);
    case NodeKind::kIndex: {
      Value base = EvalNode(*n.kids[0]);
      Value idx = EvalNode(*n.kids[1]);
      if (!base.is_array() || !idx.is_num()) ThrowEval(gen::kArg, std::string(msg::kArg), "[]");
      const auto& items = base.array()->items;
      double k = idx.num();
      if (!(k >= 1 && k < static_cast<double>(items.size()) + 1))  // NaN too
        ThrowEval(gen::kBound, std::string(msg::kBound), "[]");
      return items[static_cast<std::size_t>(k) - 1];
    }
    case NodeKind::kArrayLit: {
      Value arr = Value::NewArray(n.kids.size());
      for (std::size_t i = 0; i < n.kids.size(); ++i) arr.array()->items[i] = EvalNode(*n.kids[i]);
      return arr;
    }
    case NodeKind::kBlock:
      return MakeBlock(n);
    case NodeKind::kMacro:
      return EvalMacro(n);
    case NodeKind::kAssign:
      return Assign(n);
    case NodeKind::kList: {
      // The earlier items are evaluated for their effects and their values dropped; the last one
      // is the result.
      for (std::size_t i = 0; i + 1 < n.kids.size(); ++i) EvalNode(*n.kids[i]);
      return EvalNode(*n.kids.back());
    }
    case NodeKind::kNeg:
      return Negate(EvalNode(*n.kids[0]));
    case NodeKind::kNot:
      return Value::Bool(!EvalBool(*n.kids[0], ".NOT."));
    case NodeKind::kAnd:
      return Value::Bool(EvalBool(*n.kids[0], ".AND.") && EvalBool(*n.kids[1], ".AND."));
    case NodeKind::kOr:
      return Value::Bool(EvalBool(*n.kids[0], ".OR.") || EvalBool(*n.kids[1], ".OR."));
    case NodeKind::kAdd:
    case NodeKind::kSub:
    case NodeKind::kMul:
    case NodeKind::kDiv:
    case NodeKind::kMod:
    case NodeKind::kPow: {
      // Separate scratch values, because both references must stay valid until Arithmetic has read
      // them.
      Value ta, tb;
      const Value& a = Operand(*n.kids[0], ta);
      const Value& b = Operand(*n.kids[1], tb);
      return Arithmetic(ctx_, n.kind, a, b);
    }
    case NodeKind::kEq:
    case NodeKind::kExactEq:
    case NodeKind::kNe:
    case NodeKind::kLt:
    case NodeKind::kLe:
    case NodeKind::kGt:
    case NodeKind::kGe:
    case NodeKind::kContains:
      return Value::Bool(EvalComparison(n));
  }
  // The switch has no default; a node kind without a case ends up here as a syntax fault.
  ThrowEval(gen::kSyntax, std::string(msg::kSyntax));
}

}  // namespace velt
