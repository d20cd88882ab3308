/*
 * Keeps the text as a list of lines that is never empty, with a cursor given as line and column,
 * and converts it from and to one string with hard and soft breaks. The editing operations change
 * the lines at the cursor, set the cursor to match and, except for deleting a whole line, finish
 * by re-flowing the paragraph. Re-flow can renumber lines, so the cursor has to be set before it
 * runs. The word moves only shift the cursor.
 */
#include "runtime/widgets/memo_text.h"

#include <algorithm>

namespace velt {

MemoText::MemoText(std::string_view text) {
  Line cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool next_lf = i + 1 < text.size() && text[i + 1] == '\n';
    // A 0x8D with no line feed after it is an ordinary character and stays in the text.
    if ((c == '\r' || c == 0x8D) && next_lf) {
      cur.soft = c == 0x8D;
      lines_.push_back(std::move(cur));
      cur = Line();
      ++i;
    } else if (c == '\n' || c == '\r') {
      lines_.push_back(std::move(cur));
      cur = Line();
    } else {
      cur.text += static_cast<char>(c);
    }
  }
  // Pushed even when nothing follows the last break, so there is at least one line: an empty text
  // gives one empty line, and "a" with a hard break gives "a" and an empty line. The clamp in
  // SetCursor relies on this.
  lines_.push_back(std::move(cur));
}

std::string MemoText::ToString() const {
  std::string out;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].text;
    if (i + 1 < lines_.size()) out += lines_[i].soft ? "\x8D\n" : "\r\n";
  }
  return out;
}

void MemoText::SetCursor(int line, int col) {
  li_ = std::clamp(line, 0, line_count() - 1);
  ci_ = std::max(col, 0);
}

void MemoText::Pad(int line, int col) {
  std::string& t = lines_[line].text;
  if (static_cast<int>(t.size()) < col) t.resize(col, ' ');
}

void MemoText::Reflow(int li) {
  if (wrap_ <= 0) return;
  int p = li, q = li;
  const int n = line_count();
  while (p > 0 && lines_[p - 1].soft) --p;
  while (q < n - 1 && lines_[q].soft) ++q;
  std::string all;
  int off = -1;
  for (int i = p; i <= q; ++i) {
    // The cursor becomes an offset into the joined paragraph; a column past the end of its line is
    // pulled back to that end.
    if (i == li_) off = static_cast<int>(all.size()) + std::min(ci_, line_length(i));
    all += lines_[i].text;
  }
  const bool last_soft = lines_[q].soft;
  std::vector<Line> chunks;
  std::string_view rest = all;
  const std::size_t width = static_cast<std::size_t>(wrap_);
  while (rest.size() > width) {
    std::size_t cut;
    if (rest[width] == ' ') {
      cut = width + 1;  // the word fits exactly; its blank stays on the line
    } else {
      // With width 10, "hello world foo" has 'd' at index 10, so the last blank before it, at
      // index 5, gives cut 6: "hello " and then "world foo". A stretch without blanks is cut at
      // the width itself.
      std::size_t b = rest.find_last_of(' ', width - 1);
      cut = b == std::string_view::npos ? width : b + 1;
    }
    chunks.push_back({std::string(rest.substr(0, cut)), true});
    rest.remove_prefix(cut);
  }
  chunks.push_back({std::string(rest), last_soft});
  if (off >= 0) {
    int start = 0;
    for (std::size_t j = 0; j < chunks.size(); ++j) {
      int len = static_cast<int>(chunks[j].text.size());
      // An offset on a boundary goes to the start of the next line, not the end of this one; only
      // the last chunk accepts an offset equal to its end.
      if (off < start + len || j + 1 == chunks.size()) {
        li_ = p + static_cast<int>(j);
        ci_ = off - start;
        break;
      }
      start += len;
    }
  } else if (li_ > q) {
    // The cursor lies below the paragraph, so it moves by the change in line count: 2 lines
    // becoming 3 push it down by 1.
    li_ += static_cast<int>(chunks.size()) - (q - p + 1);
  }
  lines_.erase(lines_.begin() + p, lines_.begin() + q + 1);
  lines_.insert(lines_.begin() + p, chunks.begin(), chunks.end());
}

bool MemoText::Type(unsigned char c, bool insert) {
  Pad(li_, ci_);
  std::string& t = lines_[li_].text;
  if (insert || ci_ >= static_cast<int>(t.size()))
    t.insert(t.begin() + ci_, static_cast<char>(c));
  else
    t[ci_] = static_cast<char>(c);
  ++ci_;
  Reflow(li_);
  return true;
}

bool MemoText::InsertBlanks(int n) {
  if (n <= 0) return false;
  Pad(li_, ci_);
  lines_[li_].text.insert(ci_, static_cast<std::size_t>(n), ' ');
  ci_ += n;
  Reflow(li_);
  return true;
}

bool MemoText::NewLine() {
  Line& cur = lines_[li_];
  int at = std::min(ci_, static_cast<int>(cur.text.size()));
  Line next{cur.text.substr(at), cur.soft};
  cur.text.resize(at);
  cur.soft = false;
  lines_.insert(lines_.begin() + li_ + 1, std::move(next));
  int first = li_;
  li_ += 1;
  ci_ = 0;
  Reflow(li_);
  // The first half is now shorter, so its words may fit on the soft-broken line above. The cursor
  // is already below that paragraph, and Reflow shifts it if the line count changes.
  if (first > 0 && lines_[first - 1].soft) Reflow(first);
  return true;
}

bool MemoText::Delete() {
  std::string& t = lines_[li_].text;
  if (ci_ < static_cast<int>(t.size())) {
    t.erase(ci_, 1);
  } else if (li_ + 1 < line_count()) {
    Pad(li_, ci_);
    lines_[li_].text += lines_[li_ + 1].text;
    lines_[li_].soft = lines_[li_ + 1].soft;
    lines_.erase(lines_.begin() + li_ + 1);
  } else {
    return false;
  }
  Reflow(li_);
  return true;
}

bool MemoText::Backspace() {
  if (ci_ > 0) {
    std::string& t = lines_[li_].text;
    --ci_;
    if (ci_ >= static_cast<int>(t.size())) return false;  // only moved through blanks
    t.erase(ci_, 1);
    Reflow(li_);
    return true;
  }
  if (li_ == 0) return false;
  const bool soft = lines_[li_ - 1].soft;
  --li_;
  ci_ = line_length(li_);
  lines_[li_].text += lines_[li_ + 1].text;
  lines_[li_].soft = lines_[li_ + 1].soft;
  lines_.erase(lines_.begin() + li_ + 1);
  // A soft break is not a character of its own: the one before it goes.
  if (soft && ci_ > 0) {
    --ci_;
    lines_[li_].text.erase(ci_, 1);
  }
  Reflow(li_);
  return true;
}

bool MemoText::DeleteLine() {
  if (line_count() == 1) {
    if (lines_[0].text.empty()) return false;
    lines_[0] = Line();
  } else {
    lines_.erase(lines_.begin() + li_);
    li_ = std::min(li_, line_count() - 1);
  }
  return true;
}

bool MemoText::DeleteWordRight() {
  std::string& t = lines_[li_].text;
  int n = static_cast<int>(t.size());
  if (ci_ >= n) return Delete();
  int e = ci_;
  while (e < n && t[e] != ' ') ++e;
  while (e < n && t[e] == ' ') ++e;
  t.erase(ci_, e - ci_);
  Reflow(li_);
  return true;
}

void MemoText::WordLeft() {
  const std::string& t = lines_[li_].text;
  int c = std::min(ci_, static_cast<int>(t.size()));
  if (c == 0) {
    if (li_ > 0) {
      --li_;
      ci_ = line_length(li_);
    }
    return;
  }
  --c;
  while (c > 0 && t[c] == ' ') --c;
  while (c > 0 && t[c - 1] != ' ') --c;
  ci_ = c;
}

void MemoText::WordRight() {
  const std::string& t = lines_[li_].text;
  int n = static_cast<int>(t.size());
  int c = ci_;
  while (c < n && t[c] != ' ') ++c;
  while (c < n && t[c] == ' ') ++c;
  if (c >= n && li_ + 1 < line_count()) {
    ++li_;
    c = 0;
    const std::string& u = lines_[li_].text;
    while (c < static_cast<int>(u.size()) && u[c] == ' ') ++c;
  }
  ci_ = c;
}

}  // namespace velt
