// The lexical scanner of calculation formulas.
//
// It holds one formula text and a scan position and hands out one token per
// NEXTTOKEN call, as its text plus a numeric type code (FormulaToken). There is
// no token list: the evaluator pulls tokens one at a time and may ask the
// scanner to jump over the untaken argument of a conditional by counting
// parentheses (NEXTPAREN, NEXTCOMMA), to recognise an assignment target at the
// start of a statement (NEXTCELLS) and to say how far it got (POSERROR).
//
// The text is taken exactly as given: no blank is skipped and no case folded
// (callers pass the text through TRANSLATE first), so a blank or a small
// letter is an error token. The text ends at its first NUL byte.
//
// Lexical faults never throw and never report: they become the error token
// (kError) or a true result of a skip. Tokens go into fixed buffers; over-long
// numbers and names are read to their end but stored only as far as they fit.
// Not re-entrant: one text at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velt {

// Token type codes; the evaluator compares against these numbers.
namespace tok {
inline constexpr int kEnd = 0;         // terminating NUL, text ""
inline constexpr int kPlus = 1;        // +
inline constexpr int kMinus = 2;       // -
inline constexpr int kMul = 3;         // *
inline constexpr int kDiv = 4;         // /
inline constexpr int kLParen = 5;      // (
inline constexpr int kComma = 6;       // ,
inline constexpr int kRParen = 7;      // )
inline constexpr int kPower = 8;       // ^
inline constexpr int kNumber = 9;      // digits and points; ".5" reads "0.5"
inline constexpr int kName = 10;       // variable or field
inline constexpr int kFunction = 11;   // INT( INR( ABS( EXP( LOG( SQR( SQRT(
inline constexpr int kIif = 12;        // IIF(
inline constexpr int kError = 13;      // lexical fault; the text is not used
inline constexpr int kCase = 14;       // CASE(
inline constexpr int kSemicolon = 15;  // statement separator
}  // namespace tok

class FormulaScanner {
 public:
  static constexpr int kMaxToken = 25;  // token text, without terminator
  static constexpr int kMaxName = 10;   // names and targets

  // Makes `text` (up to its first NUL) the scanner's text; start and current
  // position are its first character. The text is copied.
  void LOADFORMUL(std::string_view text);

  // Scans one token at the current position, records its type and advances
  // past it. At the end (or past it, after a failed skip) returns "" with type
  // kEnd and does not move. The view stays valid until the next scan.
  std::string_view NEXTTOKEN();
  // Type code of the last NEXTTOKEN.
  int NEXTTYPET() const { return type_; }

  // Skips to just after the ")" closing the parenthesis the scan is inside.
  // False on success; true when a ";" or the end comes first (the position is
  // then just after it, one past the text for the end).
  bool NEXTPAREN();
  // Skips to just after the next "," not inside a nested parenthesis; fails
  // like NEXTPAREN. A ")" met at depth 0 makes the depth negative.
  bool NEXTCOMMA();

  // Characters from the start to the current position: after an error, the
  // 1-based number of the last character consumed.
  int POSERROR() const { return static_cast<int>(pos_); }

  // Recognises NAME= (a capital, then capitals, digits and underscores, at
  // most 10 in all) at the current
  // position: returns the name and moves past the "=". Otherwise returns ""
  // and leaves the position, so that NEXTTOKEN reads the name again.
  std::string_view NEXTCELLS();

  std::string_view text() const { return text_; }
  std::string_view token() const { return std::string_view(tok_, token_len_); }
  std::string_view target() const { return std::string_view(target_, target_len_); }
  std::size_t position() const { return pos_; }

  // A token depends on the text and the position alone: for the last few
  // texts loaded, each token once scanned is remembered by its position and
  // handed out again as it was scanned (text, type, next position), and so
  // is what NEXTCELLS found there. Off, every token is scanned; the formula
  // fuzz target compares the two.
  void set_memo(bool on) {
    memo_on_ = on;
    memo_ = -1;
    last_ = nullptr;
  }

  // Room for the evaluator to note which field of which open table (its
  // serial) the last token, a name, stands for: kept with the remembered
  // token, blank (serial 0) when the token is first scanned. nullptr when
  // the last token is not a remembered one. Valid until the next load.
  struct NameHint {
    uint64_t serial = 0;
    int index = -1;  // -1: no field of that name
  };
  NameHint* hint() { return last_ != nullptr ? &last_->hint : nullptr; }

 private:
  struct Scanned {
    int8_t type = -1;  // -1: not scanned yet
    uint8_t len = 0;
    int8_t cells = -1;  // NEXTCELLS here: -1 not asked yet, 0 no target, else its length
    uint32_t next = 0;
    char token[kMaxToken] = {};
    NameHint hint;
  };
  struct Memo {
    std::string text;
    std::vector<Scanned> at;  // by position
  };
  static constexpr std::size_t kMemos = 8;
  std::string_view Scan();
  bool Skip(int depth, bool stop_at_comma);
  void Put(char c) {
    if (token_len_ < kMaxToken) token_[token_len_++] = c;
  }

  std::string text_;
  std::size_t pos_ = 0;  // may be text_.size() + 1 after a failed skip
  char token_[kMaxToken + 1] = {};
  // The last token's text: token_, or a remembered token (copied to token_
  // when another text is loaded, which may replace it).
  const char* tok_ = token_;
  int token_len_ = 0;
  int type_ = tok::kEnd;
  char target_[kMaxName + 1] = {};
  int target_len_ = 0;
  bool memo_on_ = true;
  std::vector<Memo> memos_;
  std::size_t memo_next_ = 0;  // replaced when all are in use
  int memo_ = -1;              // that of text_; -1: none
  Scanned* last_ = nullptr;    // the last token's entry, when remembered
};

}  // namespace velt
