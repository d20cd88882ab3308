/*
 * Decides what a Value reports about itself: its type letter, whether it counts as empty, and
 * whether it equals another. Each decision switches on type(), which is the index of the variant,
 * so ValueType must list its members in the variant's order.
 */
#include "runtime/value/value.h"

#include "runtime/value/number_rules.h"

namespace velt {

Value Value::Num(double x, int decimals) {
  return Num(x, DefaultWidth(x, decimals), decimals);
}

char Value::TypeLetter() const {
  switch (type()) {
    case ValueType::kNil: return 'U';
    case ValueType::kCharacter: return memo_ ? 'M' : 'C';
    case ValueType::kNumeric: return 'N';
    case ValueType::kDate: return 'D';
    case ValueType::kLogical: return 'L';
    case ValueType::kArray: return 'A';
    case ValueType::kBlock: return 'B';
  }
  return 'U';
}

// Tabs and line ends count as blank too, so a memo holding only "\r\n" is empty.
bool Value::IsEmpty() const {
  switch (type()) {
    case ValueType::kNil: return true;
    case ValueType::kCharacter:
      for (char c : str())
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
      return true;
    case ValueType::kNumeric: return num() == 0;
    case ValueType::kDate: return date().empty();
    case ValueType::kLogical: return !log();
    case ValueType::kArray: return array()->items.empty();
    case ValueType::kBlock: return false;
  }
  return true;
}

// Arrays and blocks compare by pointer: two arrays with equal elements are unequal. Width,
// decimals and the memo flag are ignored.
bool ExactlyEqual(const Value& a, const Value& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case ValueType::kNil: return true;
    case ValueType::kCharacter: return a.str() == b.str();
    case ValueType::kNumeric: return a.num() == b.num();
    case ValueType::kDate: return a.date() == b.date();
    case ValueType::kLogical: return a.log() == b.log();
    case ValueType::kArray: return a.array() == b.array();
    case ValueType::kBlock: return a.block() == b.block();
  }
  return false;
}

}  // namespace velt
