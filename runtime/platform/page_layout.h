// How a printer lays the bytes of one job on paper, for sinks that draw the
// pages themselves (the PDF printer). The rules of a line printer:
//   CR      the head returns to column 0;
//   LF      the paper moves one line and the head returns (the usual
//           automatic carriage return), so CR LF and a lone LF agree;
//   BS      the head steps back one column;
//   TAB     the head moves to the next multiple of 8;
//   FF      the sheet is ejected and the next one begins;
//   other control bytes (0..31, 127) are printer commands and leave no mark.
// A character printed over another (after CR or BS) replaces it, except a
// blank, which prints nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace velt {

// One sheet or page: its lines as CP866 cells, trailing blanks and trailing
// empty lines removed.
using PrintedPage = std::vector<std::string>;

class PageLayout {
 public:
  // Bytes of the job as they reach the printer (CP866).
  void Feed(std::string_view bytes);
  // The sheets so far: one for every form feed, and the sheet under way when
  // anything is printed on it. So a job that ends with a form feed gives as
  // many sheets as it has form feeds.
  std::vector<PrintedPage> Sheets() const;
  // The longest line of any sheet, in columns.
  std::size_t widest() const { return widest_; }
  bool empty() const { return sheets_.empty() && Blank(current_); }

 private:
  static bool Blank(const PrintedPage& page);
  void Put(char c);
  std::vector<PrintedPage> sheets_;
  PrintedPage current_;
  std::size_t row_ = 0, col_ = 0, widest_ = 0;
};

// Cuts sheets into pages of at most `rows` lines of at most `columns`
// characters: a longer sheet goes on over further pages, a longer line on
// the next line of the page (as a printer wraps at the end of its carriage).
// REQUIRES: rows > 0, columns > 0.
std::vector<PrintedPage> Paginate(const std::vector<PrintedPage>& sheets, std::size_t rows,
                                  std::size_t columns);

}  // namespace velt
