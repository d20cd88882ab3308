/*
 * Turns a stream of printer bytes into sheets of text lines, then cuts those into pages. Feed
 * moves a print head held in row_ and col_, which persist between calls, so a job may arrive in
 * pieces split anywhere. Sheets adds the unfinished sheet to the ejected ones, and Paginate cuts
 * that result.
 */
#include "runtime/platform/page_layout.h"

#include <algorithm>

namespace velt {

namespace {

void Trim(PrintedPage& page) {
  for (std::string& line : page) {
    std::size_t end = line.find_last_not_of(' ');
    line.resize(end == std::string::npos ? 0 : end + 1);
  }
  while (!page.empty() && page.back().empty()) page.pop_back();
}

}  // namespace

bool PageLayout::Blank(const PrintedPage& page) {
  return std::all_of(page.begin(), page.end(), [](const std::string& line) {
    return line.find_first_not_of(' ') == std::string::npos;
  });
}

void PageLayout::Put(char c) {
  // A blank only moves the head, so it neither creates cells nor erases one. After "AB", CR, a
  // space and "C", the line is "AC".
  if (c != ' ') {
    if (current_.size() <= row_) current_.resize(row_ + 1);
    std::string& line = current_[row_];
    if (line.size() <= col_) line.resize(col_ + 1, ' ');
    line[col_] = c;
    widest_ = std::max(widest_, col_ + 1);
  }
  ++col_;
}

void PageLayout::Feed(std::string_view bytes) {
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\r':
        col_ = 0;
        break;
      case '\n':
        ++row_;
        col_ = 0;
        break;
      case '\b':
        if (col_ > 0) --col_;
        break;
      case '\t':
        col_ = (col_ / 8 + 1) * 8;
        break;
      case '\f':
        Trim(current_);
        sheets_.push_back(std::move(current_));
        current_.clear();
        row_ = col_ = 0;
        break;
      default:
        if (c >= 32 && c != 127) Put(ch);
        break;
    }
  }
}

std::vector<PrintedPage> PageLayout::Sheets() const {
  std::vector<PrintedPage> out = sheets_;
  if (!Blank(current_)) {
    // The copy is trimmed, not current_, since more bytes may still arrive for that sheet.
    out.push_back(current_);
    Trim(out.back());
  }
  return out;
}

std::vector<PrintedPage> Paginate(const std::vector<PrintedPage>& sheets, std::size_t rows,
                                  std::size_t columns) {
  std::vector<PrintedPage> pages;
  for (const PrintedPage& sheet : sheets) {
    PrintedPage page;
    bool started = false;  // a blank sheet is still a page of its own
    auto put = [&](std::string line) {
      // A full page is flushed only when another line arrives, so a sheet of exactly `rows` lines
      // leaves no empty page behind it.
      if (page.size() == rows) {
        pages.push_back(std::move(page));
        page.clear();
      }
      page.push_back(std::move(line));
      started = true;
    };
    for (const std::string& line : sheet) {
      if (line.size() <= columns) {
        put(line);
        continue;
      }
      for (std::size_t at = 0; at < line.size(); at += columns) put(line.substr(at, columns));
    }
    if (!page.empty() || !started) pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace velt
