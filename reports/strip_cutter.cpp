/*
 * Cuts a wide text into strips with a single cursor that walks the text once per strip. LOADLINE
 * starts the cut, LOADPOS starts a pass, and NEXTLINE moves the cursor and sets the two flags that
 * ISSTR and ISLIN report. FORMPRN shows the required order: strips in the outer loop, lines in the
 * inner one.
 */
#include "reports/strip_cutter.h"

#include "runtime/expr/builtins.h"

namespace velt {

namespace {

struct LineScanner {
  // A view, not a copy: it points either to the caller's text or to owned below.
  std::string_view text;
  std::string owned;  // the text of a cut started from an expression
  std::size_t cursor = 0;
  std::size_t skip = 0;
  std::size_t width = 0;
  bool more_strips = false;
  bool more_lines = false;

  bool AtEnd() const { return cursor >= text.size(); }
  bool AtCrLf() const {
    return cursor + 1 < text.size() && text[cursor] == '\r' && text[cursor + 1] == '\n';
  }
};

LineScanner& Scanner(Context& ctx) { return ctx.State<LineScanner>(); }

}  // namespace

void LOADLINE(Context& ctx, std::string_view text, int width) {
  LineScanner& s = Scanner(ctx);
  s.text = text;
  s.cursor = 0;
  s.width = width < 0 ? 0 : static_cast<std::size_t>(width);
  // Set even for an empty text, so the strip loop runs at least once. LOADPOS must still follow
  // before NEXTLINE, as it sets skip and more_lines.
  s.more_strips = true;
}

void LOADPOS(Context& ctx, std::string_view text, int start) {
  LineScanner& s = Scanner(ctx);
  s.text = text;
  s.cursor = 0;
  s.skip = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
  // Cleared for the pass and raised again by NEXTLINE when a line runs past the strip, so ISSTR
  // gives a full answer after the last line and not before.
  s.more_strips = false;
  s.more_lines = true;
}

bool ISSTR(Context& ctx) { return Scanner(ctx).more_strips; }
bool ISLIN(Context& ctx) { return Scanner(ctx).more_lines; }

std::string NEXTLINE(Context& ctx) {
  LineScanner& s = Scanner(ctx);
  // A text with a final CR LF gets here by one extra call, whose empty result adds nothing to the
  // strip.
  if (s.AtEnd()) {
    s.more_lines = false;
    return {};
  }
  // Columns left of the strip.
  for (std::size_t i = 0; i < s.skip; ++i) {
    // The line ended left of this strip. Its bare CR LF keeps the rows of all strips level.
    if (s.AtCrLf()) {
      s.cursor += 2;
      return "\r\n";
    }
    if (s.AtEnd()) {
      s.more_lines = false;
      return {};
    }
    ++s.cursor;
  }
  // The strip's own columns.
  std::string store;
  // With width 3 the line "abcdefghij" gives "abcd", "efgh" and "ij". A line of exactly four
  // characters stops at its CR LF and asks for no further strip.
  const std::size_t cols = s.width + 1;
  for (std::size_t copied = 0; copied < cols; ++copied) {
    if (s.AtCrLf()) {
      s.cursor += 2;
      store += "\r\n";
      return store;
    }
    if (s.AtEnd()) {
      s.more_lines = false;
      return store;
    }
    store.push_back(s.text[s.cursor++]);
  }
  // Columns right of the strip: another strip is needed; pass over them.
  if (!s.AtCrLf() && !s.AtEnd()) s.more_strips = true;
  while (!s.AtCrLf() && !s.AtEnd()) ++s.cursor;
  if (s.AtCrLf()) {
    s.cursor += 2;
    store += "\r\n";
  } else {
    s.more_lines = false;
  }
  return store;
}

std::string FORMPRN(Context& ctx, std::string_view lines, int width, bool iseject) {
  LOADLINE(ctx, lines, width);
  std::string result;
  result.reserve(lines.size() + 64);
  int start = 1;
  // Must equal the column count in NEXTLINE, or strips would overlap or leave gaps. The + 1 also
  // keeps the loop moving at width 0.
  const int step = (width < 0 ? 0 : width) + 1;
  while (ISSTR(ctx)) {
    LOADPOS(ctx, lines, start);
    while (ISLIN(ctx)) result += NEXTLINE(ctx);
    if (iseject) result.push_back('\f');
    start += step;
  }
  return result;
}

void RegisterStripCutterFunctions(FunctionTable& t) {
  t.Register("FORMPRN", [](Context& c, Args a) {
    bool eject = builtin::Has(a, 2) && a[2].is_bool() && a[2].log();
    return Value::Char(FORMPRN(c, builtin::Text(a, 0, "FORMPRN"),
                               static_cast<int>(builtin::Int(a, 1, "FORMPRN", 0, 1 << 20)), eject));
  });
  t.Register("LOADLINE", [](Context& c, Args a) {
    LineScanner& s = Scanner(c);
    s.owned = builtin::Text(a, 0, "LOADLINE");
    LOADLINE(c, s.owned, static_cast<int>(builtin::Int(a, 1, "LOADLINE", 0, 1 << 20)));
    return Value();
  });
  t.Register("LOADPOS", [](Context& c, Args a) {
    LineScanner& s = Scanner(c);
    // Overwriting owned invalidates the view taken by LOADLINE, so LOADPOS must set the view anew
    // straight after.
    s.owned = builtin::Text(a, 0, "LOADPOS");
    LOADPOS(c, s.owned, static_cast<int>(builtin::Int(a, 1, "LOADPOS", 1, int64_t{1} << 40)));
    return Value();
  });
  t.Register("ISSTR", [](Context& c, Args) { return Value::Bool(ISSTR(c)); });
  t.Register("ISLIN", [](Context& c, Args) { return Value::Bool(ISLIN(c)); });
  t.Register("NEXTLINE", [](Context& c, Args) { return Value::Char(NEXTLINE(c)); });
}

}  // namespace velt
