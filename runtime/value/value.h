// The value model of stored expressions, fields and memory variables.
//
// A Value is one of: NIL, character (CP866 bytes), numeric (a double with its
// display width and decimals), date, logical, array (1-based, shared by
// reference like every array of the language) or code block. Memo fields read
// as character values flagged as memo, so that type() can say "M".
//
// Width and decimals rules live in number_rules.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/value/date.h"

namespace velt {

class Context;
class Value;

enum class ValueType : uint8_t { kNil, kCharacter, kNumeric, kDate, kLogical, kArray, kBlock };

struct Number {
  double value = 0;
  int16_t width = 10;
  int16_t decimals = 0;
};

struct Array {
  std::vector<Value> items;  // element i (1-based) is items[i-1]
};
using ArrayPtr = std::shared_ptr<Array>;

// A compiled code block {|params| expr}. Implemented by the expression evaluator.
class CodeBlock {
 public:
  virtual ~CodeBlock() = default;
  virtual Value Call(Context& ctx, std::span<const Value> args) const = 0;
  // The source text, "{|...| ...}", for display and for the engine's filter text.
  virtual const std::string& text() const = 0;
};
using BlockPtr = std::shared_ptr<const CodeBlock>;

class Value {
 public:
  Value() = default;  // NIL
  static Value Nil() { return Value(); }
  static Value Char(std::string s, bool memo = false) {
    Value v; v.data_ = std::move(s); v.memo_ = memo; return v;
  }
  static Value Char(std::string_view s) { return Char(std::string(s)); }
  static Value Char(const char* s) { return Char(std::string(s)); }
  // A number with explicit display width and decimals.
  static Value Num(double x, int width, int decimals) {
    Value v; v.data_ = Number{x, static_cast<int16_t>(width), static_cast<int16_t>(decimals)};
    return v;
  }
  // A computed number: decimals as given, width by the default rule.
  static Value Num(double x, int decimals = 0);
  static Value Int(int64_t x) { return Num(static_cast<double>(x), 0); }
  static Value DateV(Date d) { Value v; v.data_ = d; return v; }
  static Value Bool(bool b) { Value v; v.data_ = b; return v; }
  static Value Arr(ArrayPtr a) { Value v; v.data_ = std::move(a); return v; }
  static Value NewArray(std::size_t n) {
    auto a = std::make_shared<Array>();
    a->items.resize(n);
    return Arr(std::move(a));
  }
  static Value Block(BlockPtr b) { Value v; v.data_ = std::move(b); return v; }

  ValueType type() const { return static_cast<ValueType>(data_.index()); }
  bool is_nil() const { return type() == ValueType::kNil; }
  bool is_char() const { return type() == ValueType::kCharacter; }
  bool is_num() const { return type() == ValueType::kNumeric; }
  bool is_date() const { return type() == ValueType::kDate; }
  bool is_bool() const { return type() == ValueType::kLogical; }
  bool is_array() const { return type() == ValueType::kArray; }
  bool is_block() const { return type() == ValueType::kBlock; }
  bool is_memo() const { return is_char() && memo_; }

  // REQUIRES: the matching type (checked by callers; wrong type is a logic error).
  const std::string& str() const { return std::get<std::string>(data_); }
  std::string& str() { return std::get<std::string>(data_); }
  double num() const { return std::get<Number>(data_).value; }
  const Number& number() const { return std::get<Number>(data_); }
  int width() const { return std::get<Number>(data_).width; }
  int decimals() const { return std::get<Number>(data_).decimals; }
  Date date() const { return std::get<Date>(data_); }
  bool log() const { return std::get<bool>(data_); }
  const ArrayPtr& array() const { return std::get<ArrayPtr>(data_); }
  const BlockPtr& block() const { return std::get<BlockPtr>(data_); }

  // "C", "N", "D", "L", "A", "B", "M" (memo) or "U" (NIL), as type()/valtype() give.
  char TypeLetter() const;

  // Empty in the sense of empty(): blanks-only text, 0, empty date, .F., NIL,
  // an array without elements.
  bool IsEmpty() const;

 private:
  std::variant<std::monostate, std::string, Number, Date, bool, ArrayPtr, BlockPtr> data_;
  bool memo_ = false;
};

// Exact equality of two values of the same type (the "==" operator); values
// of different types are unequal. Strings compare byte for byte.
bool ExactlyEqual(const Value& a, const Value& b);

}  // namespace velt
