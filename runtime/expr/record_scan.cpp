// SUM / COUNT / AVERAGE and LOCATE over a work area: the record loop the
// commands are defined by, and the same loop run as one pass over the
// table's bytes with the filter, the condition and the summed number
// compiled against its layout (RecordCondition). A record the compiled
// programs cannot decide stops the pass there; it is decided in full by the
// callables, and the pass goes on after it.
#include <memory>
#include <string>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/expr/evaluator.h"
#include "runtime/expr/record_condition.h"
#include "runtime/table/work_areas.h"

namespace velt {

namespace {

// What the compiled programs make of one record.
enum class Step : uint8_t { kSkip, kCount, kStop };

// Filter, then condition, then the number, as the loop decides a record.
class SumPass final : public WorkArea::RecordVisitor, public WorkArea::BlockVisitor {
 public:
  const RecordCondition* filter = nullptr;
  const RecordCondition* cond = nullptr;
  const RecordCondition* number = nullptr;
  bool exact = false;
  double* sum = nullptr;
  uint32_t* count = nullptr;
  uint64_t decided = 0;  // filter decisions, for compiled_condition_runs
  uint64_t visited = 0;

  bool Visit(const char* rec) override {
    ++visited;
    double x = 0;
    switch (Decide(rec, &decided, &x)) {
      case Step::kStop:
        return true;
      case Step::kCount:
        if (number != nullptr) *sum += x;
        ++*count;
        return false;
      case Step::kSkip:
        return false;
    }
    return false;
  }

  WorkArea::BlockVisitor* blocks() override { return this; }
  void PrepareSlots(unsigned n) override { slots_.resize(n); }
  uint32_t Decide(unsigned slot, const char* first, uint32_t n, uint32_t stride) override {
    Slot& s = slots_[slot];
    s.values.clear();
    s.count = 0;
    s.decided = 0;
    uint32_t i = 0;
    for (const char* rec = first; i < n; ++i, rec += stride) {
      double x = 0;
      const Step step = Decide(rec, &s.decided, &x);
      if (step == Step::kStop) break;
      if (step == Step::kCount) {
        if (number != nullptr) s.values.push_back(x);
        ++s.count;
      }
    }
    s.visited = i < n ? i + 1 : n;
    return i;
  }
  void Take(unsigned slot) override {
    const Slot& s = slots_[slot];
    for (double x : s.values) *sum += x;  // in record order, as Visit adds them
    *count += s.count;
    decided += s.decided;
    visited += s.visited;
  }

 private:
  Step Decide(const char* rec, uint64_t* decisions, double* x) const {
    if (filter != nullptr) {
      RecordCondition::Result r = filter->Run(rec, exact);
      if (r == RecordCondition::kGeneral) return Step::kStop;
      ++*decisions;
      if (r == RecordCondition::kFalse) return Step::kSkip;
    }
    if (cond != nullptr) {
      RecordCondition::Result r = cond->Run(rec, exact);
      if (r == RecordCondition::kGeneral) return Step::kStop;
      if (r == RecordCondition::kFalse) return Step::kSkip;
    }
    if (number != nullptr && !number->RunNumber(rec, x)) return Step::kStop;
    return Step::kCount;
  }

  struct Slot {
    std::vector<double> values;
    uint32_t count = 0;
    uint64_t decided = 0, visited = 0;
  };

  std::vector<Slot> slots_;
};

// Stops at the first record the filter lets through and the condition
// holds for, or that either cannot decide.
class LocatePass final : public WorkArea::RecordVisitor, public WorkArea::BlockVisitor {
 public:
  const RecordCondition* filter = nullptr;
  const RecordCondition* cond = nullptr;
  bool exact = false;
  uint64_t decided = 0;
  uint64_t visited = 0;

  bool Visit(const char* rec) override {
    ++visited;
    return Stops(rec, &decided);
  }

  WorkArea::BlockVisitor* blocks() override { return this; }
  void PrepareSlots(unsigned n) override { slots_.resize(n); }
  uint32_t Decide(unsigned slot, const char* first, uint32_t n, uint32_t stride) override {
    Slot& s = slots_[slot];
    s.decided = 0;
    uint32_t i = 0;
    for (const char* rec = first; i < n && !Stops(rec, &s.decided); ++i, rec += stride) {
    }
    s.visited = i < n ? i + 1 : n;
    return i;
  }
  void Take(unsigned slot) override {
    decided += slots_[slot].decided;
    visited += slots_[slot].visited;
  }

 private:
  bool Stops(const char* rec, uint64_t* decisions) const {
    if (filter != nullptr) {
      RecordCondition::Result r = filter->Run(rec, exact);
      if (r == RecordCondition::kGeneral) return true;
      ++*decisions;
      if (r == RecordCondition::kFalse) return false;
    }
    return cond->Run(rec, exact) != RecordCondition::kFalse;
  }

  struct Slot {
    uint64_t decided = 0, visited = 0;
  };
  std::vector<Slot> slots_;
};

}  // namespace

Status Evaluator::SumFor(int area, std::string_view expr, std::string_view cond, double* sum,
                         uint32_t* count) {
  *sum = 0;
  *count = 0;
  WorkArea& a = area ? ctx_.areas().area(area) : ctx_.areas().current();
  const int n = a.number();
  KeyFn key = expr.empty() ? KeyFn() : KeyOf(expr, n);
  CondFn test = cond.empty() ? CondFn() : ConditionOf(cond, n);

  // The record the area is on, decided in full.
  auto one = [&]() -> Status {
    if (test && !test()) return Status::Ok();
    if (key) {
      Value v = key();
      if (!v.is_num())
        return Status::Error(gen::kDataType, std::string(expr) + ": not a number", {}, "sum");
      *sum += v.num();
    }
    ++*count;
    return Status::Ok();
  };

  SumPass pass;
  bool fast = fast_paths_ && a.used();
  if (fast && a.HasFilter()) fast = (pass.filter = CompiledCondition(a.Filter(), a)) != nullptr;
  if (fast && test) fast = (pass.cond = CompiledCondition(test, a)) != nullptr;
  std::unique_ptr<RecordCondition> number;
  if (fast && key) {
    std::shared_ptr<const CompiledExpr> code = Compile(expr);
    if (depth_ + code->root->height < kMaxRunDepth)
      number = RecordCondition::BuildNumber(*code->root, a, ctx_.functions());
    fast = (pass.number = number.get()) != nullptr;
  }
  pass.sum = sum;
  pass.count = count;

  Status s = a.GoTop();
  while (s.ok() && !a.Eof()) {
    s = one();
    if (!s.ok()) return s;
    if (!fast || !a.ScanReady()) {
      s = a.Skip(1);
      continue;
    }
    pass.exact = ctx_.settings().exact;
    bool stopped;
    s = a.ScanForward(pass, &stopped);
    compiled_runs_ += pass.decided;
    pass_records_ += pass.visited;
    pass.decided = pass.visited = 0;
    if (!s.ok() || !stopped) break;
    // Stopped on a record the programs could not decide: the filter decides
    // it as Skip would, then `one` (at the top of the loop).
    const CondFn& filter = a.Filter();
    if (filter && !filter()) s = a.Skip(1);
  }
  return s;
}

Status Evaluator::LocateFor(int area, std::string_view cond) {
  WorkArea& a = area ? ctx_.areas().area(area) : ctx_.areas().current();
  CondFn test = ConditionOf(cond, a.number());
  LocatePass pass;
  bool fast = fast_paths_ && a.used() && (pass.cond = CompiledCondition(test, a)) != nullptr;
  if (fast && a.HasFilter()) fast = (pass.filter = CompiledCondition(a.Filter(), a)) != nullptr;
  if (!fast) return a.Locate(std::move(test));
  pass.exact = ctx_.settings().exact;
  Status s = a.Locate(std::move(test), &pass);
  compiled_runs_ += pass.decided;
  pass_records_ += pass.visited;
  return s;
}

}  // namespace velt
