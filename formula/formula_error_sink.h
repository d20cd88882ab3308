// Where a wrong formula is reported: the error window of the evaluator.
//
// The evaluator hands over the formula text as it received it, the scanner's
// position count and the screen column of the caret; the sink shows them and
// returns when the user has seen them (the console one waits for a key).
// The dialog layer may install its own sink; tests install a recording one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velt {

class Context;

class FormulaErrorSink {
 public:
  virtual ~FormulaErrorSink() = default;
  // `position`: characters consumed when the error was found (1-based number
  // of the last one). `caret_col`: X_SRM-37+min(position, 72).
  virtual void Show(Context& ctx, const std::string& text, int position, int caret_col) = 0;
};

// The message of the error window, followed there by the position.
std::string_view FormulaErrorMessage();
std::string_view FormulaErrorTitle();

// Draws the window with the console: colour CW, a shadowed IBOX box over rows
// Y_SRM-2..Y_SRM+2 and columns X_SRM-37..X_SRM+37, the title in CL, the
// message with the position, the first 72 characters of the formula and a
// caret under the position; waits for a key, then restores the screen and the
// colour. Memory variables that are missing take the values of an 80x25
// screen and the current colour.
class ConsoleFormulaErrorSink : public FormulaErrorSink {
 public:
  void Show(Context& ctx, const std::string& text, int position, int caret_col) override;
};

// Remembers every report and shows nothing.
class RecordingFormulaErrorSink : public FormulaErrorSink {
 public:
  struct Report {
    std::string text;
    int position = 0;
    int caret_col = 0;
  };
  void Show(Context&, const std::string& text, int position, int caret_col) override {
    reports.push_back({text, position, caret_col});
  }
  std::vector<Report> reports;
};

}  // namespace velt
