/*
 * Edits one value as text under a picture. The constructor turns the picture into tmpl_, notes the
 * typeable positions in slots_ and lays the value out in text_, which keeps the template's length.
 * Key methods move pos_ from slot to slot and change text_ only at slots, so literals survive.
 * Moves and deletions clear fresh_; while it is set, the first accepted character replaces the old
 * value. Result reads text_ back into a Value, and Display lays that result out again.
 */
#include "runtime/widgets/get_buffer.h"

#include <algorithm>
#include <cmath>

#include "runtime/platform/cp866.h"
#include "runtime/value/number_rules.h"

namespace velt {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// CP866 letters that answer yes or no in a logical field.
bool IsYes(unsigned char c) {
  c = Cp866Upper(c);
  return c == 'T' || c == 'Y' || c == 0x84 /* Д */;
}
bool IsNo(unsigned char c) {
  c = Cp866Upper(c);
  return c == 'F' || c == 'N' || c == 0x8D /* Н */;
}

// 'T' is typeable only in a logical field and is a literal elsewhere. A point is never a slot, so
// the cursor steps over it.
bool IsTemplateChar(char t, char type) {
  switch (t) {
    case '9':
    case '#':
    case 'A':
    case 'N':
    case 'X':
    case '!':
    case 'L':
    case 'Y':
      return true;
    default:
      return type == 'L' && t == 'T';
  }
}

}  // namespace

GetBuffer::GetBuffer(const Value& v, std::string_view picture, const DateSettings& dates)
    : type_(v.TypeLetter()), dates_(dates), original_(v) {
  // Memos are edited as plain text; original_ still has the memo flag, which Result puts back.
  if (type_ == 'M') type_ = 'C';
  std::string_view templ;
  if (!picture.empty() && picture[0] == '@') {
    std::size_t sp = picture.find(' ');
    // The functions end at the first space: "@R 999" gives function R and template "999", while
    // "@K" has no template.
    std::string_view funcs =
        picture.substr(1, sp == std::string_view::npos ? picture.npos : sp - 1);
    for (char f : funcs) {
      switch (Cp866Upper(static_cast<unsigned char>(f))) {
        case '!':
          upper_ = true;
          break;
        case 'K':
          clear_first_ = true;
          break;
        case 'R':
          literals_out_ = true;
          break;
        default:
          break;  // other functions change nothing while editing
      }
    }
    if (sp != std::string_view::npos) templ = picture.substr(sp + 1);
  } else {
    templ = picture;
  }

  switch (type_) {
    case 'N': {
      width_ = v.width();
      decimals_ = v.decimals();
      if (!templ.empty()) {
        tmpl_ = std::string(templ);
        std::size_t dot = tmpl_.find('.');
        // For "9,999.99" the point is at index 5 of 8 characters, giving 8 - 5 - 1 = 2 decimals;
        // the width of 8 includes the comma.
        decimals_ = dot == std::string::npos ? 0 : static_cast<int>(tmpl_.size() - dot - 1);
        width_ = static_cast<int>(tmpl_.size());
      } else {
        tmpl_ = std::string(width_, '9');
        // Width 8 with 2 decimals puts the point at index 5: "99999.99".
        if (decimals_ > 0 && decimals_ < width_) tmpl_[width_ - decimals_ - 1] = '.';
      }
      break;
    }
    case 'D':
      tmpl_ = templ.empty() ? (dates.century ? "99.99.9999" : "99.99.99") : std::string(templ);
      break;
    case 'L':
      tmpl_ = templ.empty() ? "L" : std::string(templ.substr(0, 1));
      yes_no_ = Cp866Upper(static_cast<unsigned char>(tmpl_[0])) == 'Y';
      break;
    default: {
      type_ = 'C';
      const std::string& s = v.is_char() ? v.str() : std::string();
      // Without a template there is one slot per character, so an empty string gives a field that
      // cannot be typed into.
      if (templ.empty()) {
        tmpl_ = std::string(s.size(), upper_ ? '!' : 'X');
      } else {
        tmpl_ = std::string(templ);
        // Counts the value characters the template can hold: "99-99" takes 5, but 4 under R, where
        // the dash is not part of the value. The rest waits in tail_ and Result appends it, so a
        // short template does not cut the value.
        std::size_t used =
            literals_out_
                ? static_cast<std::size_t>(std::count_if(
                      tmpl_.begin(), tmpl_.end(), [](char t) { return IsTemplateChar(t, 'C'); }))
                : tmpl_.size();
        if (s.size() > used) tail_ = s.substr(used);
      }
      break;
    }
  }
  // The ascending order is what the binary searches in IsSlot and SlotIndex rely on. The slots
  // must exist before Layout runs, because its date branch asks IsSlot.
  for (int i = 0; i < static_cast<int>(tmpl_.size()); ++i)
    if (IsTemplateChar(tmpl_[i], type_)) slots_.push_back(i);
  text_ = Layout(v);
  pos_ = slots_.empty() ? 0 : slots_.front();
}

std::string GetBuffer::Layout(const Value& v) const {
  std::string out(tmpl_.size(), ' ');
  switch (type_) {
    case 'N': {
      // Grouping literals take no digit, so "9,999.99" formats in 7 columns: 1234.5 becomes
      // "1234.50" and then "1,234.50", while 12.5 shows no comma.
      int digits = 0;
      for (char t : tmpl_) digits += (IsTemplateChar(t, 'N') || t == '.');
      std::string n = FormatNumber(v.is_num() ? v.num() : 0.0, digits, decimals_);
      std::size_t k = 0;
      for (std::size_t i = 0; i < tmpl_.size(); ++i) {
        if (IsTemplateChar(tmpl_[i], 'N') || tmpl_[i] == '.') {
          out[i] = k < n.size() ? n[k++] : ' ';
        } else {
          // A grouping literal shows only inside the number.
          bool started = k > 0 && n[k - 1] != ' ';
          out[i] = started ? tmpl_[i] : ' ';
        }
      }
      break;
    }
    case 'D': {
      // An empty date leaves the slots blank but keeps the template's separators.
      std::string d = v.is_date() && !v.date().empty() ? v.date().ToText(dates_) : std::string();
      for (std::size_t i = 0; i < tmpl_.size(); ++i) {
        if (IsSlot(static_cast<int>(i)))
          out[i] = i < d.size() ? d[i] : ' ';
        else
          out[i] = tmpl_[i];
      }
      break;
    }
    case 'L':
      out[0] = v.is_bool() && v.log() ? (yes_no_ ? 'Y' : 'T') : (yes_no_ ? 'N' : 'F');
      break;
    default: {
      const std::string s = v.is_char() ? v.str() : std::string();
      std::size_t k = 0;
      for (std::size_t i = 0; i < tmpl_.size(); ++i) {
        bool slot = IsTemplateChar(tmpl_[i], 'C');
        if (!slot) {
          out[i] = tmpl_[i];
          // Without R a literal stands in for the value's character at that place, so that
          // character is skipped. With R nothing is skipped, and "1234" under "99-99" shows as
          // "12-34".
          if (!literals_out_) ++k;
          continue;
        }
        unsigned char c = k < s.size() ? static_cast<unsigned char>(s[k]) : ' ';
        ++k;
        out[i] = static_cast<char>(Adjust(static_cast<int>(i), c));
      }
      break;
    }
  }
  return out;
}

bool GetBuffer::IsSlot(int i) const { return std::binary_search(slots_.begin(), slots_.end(), i); }

// Turns a text position into an index in slots_, or -1 when the position is not a slot.
int GetBuffer::SlotIndex(int pos) const {
  auto it = std::lower_bound(slots_.begin(), slots_.end(), pos);
  if (it == slots_.end() || *it != pos) return -1;
  return static_cast<int>(it - slots_.begin());
}

// Number, date and logical fields go by type alone; only character fields look at the template
// character. The point of a number never gets here, because Type handles it first.
bool GetBuffer::Accepts(int pos, unsigned char c) const {
  char t = tmpl_[pos];
  switch (type_) {
    case 'N':
      return IsDigit(c) || c == '-' || c == '+' || c == ' ';
    case 'D':
      return IsDigit(c) || c == ' ';
    case 'L':
      return IsYes(c) || IsNo(c);
    default:
      break;
  }
  switch (t) {
    case '9':
      return IsDigit(c) || c == ' ';
    case '#':
      return IsDigit(c) || c == ' ' || c == '-' || c == '+' || c == '.';
    case 'A':
      return Cp866IsAlpha(c) || c == ' ';
    case 'N':
      return Cp866IsAlpha(c) || IsDigit(c) || c == ' ';
    case 'L':
      return IsYes(c) || IsNo(c) || c == ' ';
    case 'Y':
      return IsYes(c) || IsNo(c) || c == ' ';
    default:
      return c >= 32;
  }
}

// Shared by Type and the character branch of Layout, so a value shown at the start is adjusted
// like typed text. Yes and no letters of either alphabet are stored as Y/N or T/F.
unsigned char GetBuffer::Adjust(int pos, unsigned char c) const {
  char t = tmpl_[pos];
  if (type_ == 'L' || t == 'L' || t == 'Y') {
    bool yes_no = type_ == 'L' ? yes_no_ : t == 'Y';
    if (IsYes(c)) return yes_no ? 'Y' : 'T';
    if (IsNo(c)) return yes_no ? 'N' : 'F';
    return c;
  }
  if (upper_ || t == '!') return Cp866Upper(c);
  return c;
}

void GetBuffer::Clear() {
  for (int s : slots_) text_[s] = ' ';
  // A logical field has no blank state, so clearing it means "no".
  if (type_ == 'L') text_[slots_.front()] = yes_no_ ? 'N' : 'F';
  pos_ = slots_.empty() ? 0 : slots_.front();
  changed_ = true;
}

// Takes an index into slots_, not a text position. Clamping lets callers step one past either end.
void GetBuffer::MoveTo(int slot) {
  if (slots_.empty()) return;
  slot = std::clamp(slot, 0, static_cast<int>(slots_.size()) - 1);
  pos_ = slots_[slot];
}

void GetBuffer::Home() {
  fresh_ = false;
  MoveTo(0);
}

// Goes just after the last non-blank slot, or stays on the last slot when the field is full.
void GetBuffer::End() {
  fresh_ = false;
  int last = -1;
  for (int k = 0; k < static_cast<int>(slots_.size()); ++k)
    if (text_[slots_[k]] != ' ') last = k;
  MoveTo(last + 1);
}

void GetBuffer::Left() {
  fresh_ = false;
  MoveTo(SlotIndex(pos_) - 1);
}
void GetBuffer::Right() {
  fresh_ = false;
  MoveTo(SlotIndex(pos_) + 1);
}

void GetBuffer::WordLeft() {
  fresh_ = false;
  int k = SlotIndex(pos_);
  // Stepping back first lets a cursor at the start of a word reach the previous one: in "AB CD"
  // slot 3 goes to slot 0.
  if (k > 0) --k;
  while (k > 0 && text_[slots_[k]] == ' ') --k;
  while (k > 0 && text_[slots_[k - 1]] != ' ') --k;
  MoveTo(k);
}

void GetBuffer::WordRight() {
  fresh_ = false;
  int n = static_cast<int>(slots_.size());
  int k = SlotIndex(pos_);
  while (k < n && text_[slots_[k]] != ' ') ++k;
  while (k < n && text_[slots_[k]] == ' ') ++k;
  MoveTo(k);
}

void GetBuffer::DecimalPoint() {
  std::size_t dot = tmpl_.find('.');
  if (dot == std::string::npos || decimals_ == 0) return;
  // A point typed first starts a new number, as a digit would.
  if (fresh_) Clear();
  fresh_ = false;
  // The digits typed so far move right-aligned in front of the point.
  std::string whole;
  std::vector<int> whole_slots;
  // Under "99999.99", typing 12 and a point turns "12   .  " into "   12.  " and puts the cursor
  // on the first decimal. Blanks between the digits are dropped.
  for (int s : slots_) {
    if (s >= static_cast<int>(dot)) break;
    whole_slots.push_back(s);
    if (text_[s] != ' ') whole += text_[s];
  }
  if (whole.size() > whole_slots.size()) return;
  std::size_t pad = whole_slots.size() - whole.size();
  for (std::size_t i = 0; i < whole_slots.size(); ++i)
    text_[whole_slots[i]] = i < pad ? ' ' : whole[i - pad];
  changed_ = true;
  MoveTo(static_cast<int>(whole_slots.size()));
}

bool GetBuffer::Type(unsigned char c, bool insert) {
  filled_ = false;
  if (slots_.empty()) return false;
  if (type_ == 'N' && c == '.') {
    DecimalPoint();
    return true;
  }
  // A refused character leaves fresh_ set, so the old value is still replaced by the next accepted
  // one.
  if (!Accepts(pos_, c)) return false;
  if (fresh_ && type_ != 'L') Clear();
  fresh_ = false;
  // Read after Clear, which may have moved pos_ to the first slot.
  int k = SlotIndex(pos_);
  int n = static_cast<int>(slots_.size());
  if (insert && type_ == 'C') {
    // Runs from the end so that nothing is overwritten before it is copied; the last character
    // drops out. Inserting X at slot 1 of "ABCD" gives "AXBC".
    for (int j = n - 1; j > k; --j) text_[slots_[j]] = text_[slots_[j - 1]];
  }
  text_[pos_] = static_cast<char>(Adjust(pos_, c));
  changed_ = true;
  if (k + 1 >= n) {
    // The cursor stays on the last slot, and filled_ tells that the field is full.
    filled_ = true;
  } else {
    pos_ = slots_[k + 1];
  }
  return true;
}

void GetBuffer::Delete() {
  fresh_ = false;
  int k = SlotIndex(pos_);
  if (k < 0 || type_ == 'L') return;
  int n = static_cast<int>(slots_.size());
  if (type_ == 'C') {
    for (int j = k; j + 1 < n; ++j) text_[slots_[j]] = text_[slots_[j + 1]];
    text_[slots_[n - 1]] = ' ';
  } else {
    // In numbers and dates the other digits keep their columns instead of closing the gap.
    text_[pos_] = ' ';
  }
  changed_ = true;
}

void GetBuffer::Backspace() {
  fresh_ = false;
  int k = SlotIndex(pos_);
  if (k <= 0) return;
  MoveTo(k - 1);
  Delete();
}

void GetBuffer::DeleteToEnd() {
  fresh_ = false;
  if (type_ == 'L') return;
  for (int s : slots_)
    if (s >= pos_) text_[s] = ' ';
  changed_ = true;
}

void GetBuffer::DeleteWord() {
  fresh_ = false;
  if (type_ != 'C') return DeleteToEnd();
  int n = static_cast<int>(slots_.size());
  int k = SlotIndex(pos_);
  // The word and the blanks after it are counted before deleting, since each Delete shifts the
  // text: "AB CD" from slot 0 loses 3 characters and leaves "CD".
  int count = 0;
  for (int j = k; j < n && text_[slots_[j]] != ' '; ++j) ++count;
  for (int j = k + count; j < n && text_[slots_[j]] == ' '; ++j) ++count;
  for (int i = 0; i < count; ++i) Delete();
}

Value GetBuffer::Result(bool* ok) const {
  *ok = true;
  switch (type_) {
    case 'N': {
      std::string s;
      bool negative = false;
      for (std::size_t i = 0; i < tmpl_.size(); ++i) {
        if (!(IsTemplateChar(tmpl_[i], 'N') || tmpl_[i] == '.')) continue;
        char c = text_[i];
        // A minus counts wherever it stands, and blanks and grouping literals are left out because
        // ParseNumberPrefix would stop at a comma.
        if (c == '-')
          negative = true;
        else if (IsDigit(c) || c == '.')
          s += c;
      }
      int dec = 0;
      double x = ParseNumberPrefix(s, &dec);
      if (negative) x = -x;
      x = RoundHalfAway(x, decimals_);
      // The value is rounded to the template's decimals but keeps the original's width and
      // decimals for display.
      int width = original_.is_num() ? original_.width() : width_;
      int decimals = original_.is_num() ? original_.decimals() : decimals_;
      return Value::Num(x, width, decimals);
    }
    case 'D': {
      bool blank = true;
      // All slots blank is a valid empty date; only typed text that gives no date sets *ok to
      // false.
      for (int s : slots_) blank = blank && text_[s] == ' ';
      if (blank) return Value::DateV(Date());
      Date d = Date::FromText(text_, dates_);
      if (d.empty()) *ok = false;
      return Value::DateV(d);
    }
    case 'L':
      return Value::Bool(text_[slots_.front()] == 'T' || text_[slots_.front()] == 'Y');
    default: {
      std::string s;
      if (literals_out_) {
        for (int p : slots_) s += text_[p];
      } else {
        s = text_;
      }
      s += tail_;
      return Value::Char(std::move(s), original_.is_memo());
    }
  }
}

// Shows the text as Result understands it, so "12   .  " displays as "   12.00"; an invalid date
// stays as typed.
std::string GetBuffer::Display() const {
  bool ok = true;
  Value v = Result(&ok);
  return ok ? Layout(v) : text_;
}

}  // namespace velt
