/*
 * Turns formula text into typed tokens on demand. LOADFORMUL copies the text and picks its memo,
 * which has one slot per character position; NEXTTOKEN and NEXTCELLS answer from the slot at pos_
 * when it is filled, and otherwise read the text and fill it. The skips bypass the memo and only
 * count parentheses. All of them move the one shared pos_, so the order of calls decides what is
 * read next.
 */
#include "formula/formula_scanner.h"

#include <cstring>

namespace velt {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
// A name begins with a capital; after it come capitals, digits and
// underscores, so that fields such as IN_SERVICE can be read.
bool IsNameChar(char c) { return IsCapital(c) || IsDigit(c) || c == '_'; }

// Type of a name scanned together with its "(".
int CallType(std::string_view t) {
  // The whole token must match, "(" included. An unknown call such as "SIN(" becomes an error
  // token, with the position already past its "(".
  if (t == "IIF(") return tok::kIif;
  if (t == "CASE(") return tok::kCase;
  if (t == "INT(" || t == "INR(" || t == "ABS(" || t == "EXP(" || t == "LOG(" || t == "SQR(" ||
      t == "SQRT(")
    return tok::kFunction;
  return tok::kError;
}

int SingleCharType(char c) {
  switch (c) {
    case '+':
      return tok::kPlus;
    case '-':
      return tok::kMinus;
    case '*':
      return tok::kMul;
    case '/':
      return tok::kDiv;
    case '(':
      return tok::kLParen;
    case ',':
      return tok::kComma;
    case ')':
      return tok::kRParen;
    case '^':
      return tok::kPower;
    case ';':
      return tok::kSemicolon;
    default:
      return tok::kError;
  }
}

}  // namespace

void FormulaScanner::LOADFORMUL(std::string_view text) {
  // tok_ may point into a memo slot that is overwritten further down. Moving its characters to
  // token_ first keeps token() readable after the load.
  if (tok_ != token_) {
    std::memcpy(token_, tok_, static_cast<std::size_t>(token_len_));
    tok_ = token_;
  }
  text_.assign(text.substr(0, text.find('\0')));  // assign keeps the capacity
  pos_ = 0;
  memo_ = -1;
  last_ = nullptr;
  if (!memo_on_) return;
  for (std::size_t i = 0; i < memos_.size(); ++i)
    if (memos_[i].text == text_) {
      memo_ = static_cast<int>(i);
      return;
    }
  std::size_t i = memos_.size();
  if (i < kMemos) {
    memos_.emplace_back();
  } else {
    // Replacement goes round in a circle: with 8 memos in use, the ninth different text takes memo
    // 0 and the tenth memo 1.
    i = memo_next_;
    memo_next_ = (memo_next_ + 1) % kMemos;
  }
  memos_[i].text = text_;
  memos_[i].at.assign(text_.size(), Scanned{});
  memo_ = static_cast<int>(i);
}

std::string_view FormulaScanner::NEXTTOKEN() {
  last_ = nullptr;
  // A memo has slots for positions 0 to size - 1 only, so the end, and the place one past it after
  // a failed skip, must go to Scan.
  if (memo_ < 0 || pos_ >= text_.size()) return Scan();
  Scanned& e = memos_[static_cast<std::size_t>(memo_)].at[pos_];
  last_ = &e;
  if (e.type >= 0) {
    tok_ = e.token;
    token_len_ = e.len;
    type_ = e.type;
    pos_ = e.next;
    return token();
  }
  const std::string_view t = Scan();
  // Error tokens are remembered too, with the position where they stopped. The slot holds no
  // terminator, so len alone bounds its text.
  e.len = static_cast<uint8_t>(token_len_);
  std::memcpy(e.token, token_, kMaxToken);
  e.next = static_cast<uint32_t>(pos_);
  e.type = static_cast<int8_t>(type_);
  return t;
}

std::string_view FormulaScanner::Scan() {
  tok_ = token_;
  token_len_ = 0;
  const std::size_t size = text_.size();
  if (pos_ >= size) {
    type_ = tok::kEnd;
    return token();
  }
  const char c = text_[pos_];
  if (IsDigit(c) || c == '.') {
    int total = 0;  // characters of the number, stored or not
    if (c == '.') {
      Put('0');
      ++total;
    }
    bool point = false;
    while (pos_ < size && (IsDigit(text_[pos_]) || text_[pos_] == '.')) {
      if (text_[pos_] == '.') {
        // "1.2.3" gives an error token "1.2"; a further scan would start at the second point and
        // read ".3" as "0.3".
        if (point) {  // a second point: the position stays on it
          type_ = tok::kError;
          return token();
        }
        point = true;
      }
      Put(text_[pos_++]);
      ++total;
    }
    // The zero put before a leading point counts as well: ".5" has a total of 3. A total of 26 is
    // an error although 25 characters were stored.
    type_ = total > kMaxToken ? tok::kError : tok::kNumber;
    return token();
  }
  if (IsCapital(c)) {
    int total = 0;
    while (pos_ < size && IsNameChar(text_[pos_])) {
      Put(text_[pos_++]);
      ++total;
    }
    // Tested before the "(" is looked at, so an 11-character name fails with the position still on
    // its "(".
    if (total > kMaxName) {
      type_ = tok::kError;
    } else if (pos_ < size && text_[pos_] == '(') {
      Put(text_[pos_++]);
      type_ = CallType(token());
    } else {
      type_ = tok::kName;
    }
    return token();
  }
  // The position advances even for an unknown character, so repeated calls cannot get stuck on it.
  Put(c);
  ++pos_;
  type_ = SingleCharType(c);
  return token();
}

bool FormulaScanner::Skip(int depth, bool stop_at_comma) {
  const std::size_t size = text_.size();
  // Already beyond the terminator: nothing past it is ever read.
  if (pos_ > size) return true;
  for (;;) {
    // The end is treated as a NUL and stepped over like one, which leaves pos_ at size + 1.
    const char c = pos_ < size ? text_[pos_] : '\0';
    ++pos_;
    if (c == '\0' || c == ';') return true;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
      if (!stop_at_comma && depth == 0) return false;
    } else if (c == ',' && stop_at_comma && depth == 0) {
      // From the start of "A(1,2),B" the inner comma is met at depth 1 and passed over; the outer
      // one ends the skip at position 7.
      return false;
    }
  }
}

bool FormulaScanner::NEXTPAREN() { return Skip(1, false); }

bool FormulaScanner::NEXTCOMMA() { return Skip(0, true); }

std::string_view FormulaScanner::NEXTCELLS() {
  const std::size_t size = text_.size();
  if (pos_ >= size) return {};
  Scanned* e = memo_ >= 0 ? &memos_[static_cast<std::size_t>(memo_)].at[pos_] : nullptr;
  int n = 0;
  if (e != nullptr && e->cells >= 0) {
    n = e->cells;
  } else {
    // The target is the name's own characters, followed by "=".
    std::size_t p = pos_;
    if (IsCapital(text_[p]))
      while (p < size && n < kMaxName && IsNameChar(text_[p])) {
        ++p;
        ++n;
      }
    // An 11-character name stops the count at 10 with a name character next instead of "=", so it
    // is no target. The 0 is remembered as well.
    if (p >= size || text_[p] != '=') n = 0;
    if (e != nullptr) e->cells = static_cast<int8_t>(n);
  }
  if (n == 0) return {};
  std::memcpy(target_, text_.data() + pos_, static_cast<std::size_t>(n));
  target_len_ = n;
  target_[n] = '\0';
  pos_ += static_cast<std::size_t>(n) + 1;
  return target();
}

}  // namespace velt
