/*
 * Prints a table as a text grid whose layout is fixed before the first row goes out. DBLPT1 asks
 * the user, compiles the column expressions, measures the columns on the current record, sends the
 * heading as one text and then one line per record. The result of each MPRINTS call decides
 * whether printing goes on. The record position is put back after the rows, and the screen at the
 * end.
 */
#include "reports/table_print.h"

#include <algorithm>
#include <memory>

#include "periods/period_support.h"
#include "reports/print_engine.h"
#include "runtime/expr/builtins.h"
#include "ui/dialogs/dialogs.h"
#include "ui/format/value_format.h"

namespace velt {

namespace {

// Line k (1-based) of a title: the text between its (k-1)-th and k-th ";".
std::string TitleLine(std::string_view title, int k) {
  // For "Cost;Rest" and k = 2 the search starts again at 5 and gives "Rest"; k = 3 finds no
  // further ";" and gives an empty line.
  std::size_t from = 0;
  for (int i = 1; i < k; ++i) {
    std::size_t semi = title.find(';', from);
    if (semi == std::string_view::npos) return {};
    from = semi + 1;
  }
  std::size_t semi = title.find(';', from);
  return std::string(title.substr(from, semi == std::string_view::npos ? semi : semi - from));
}

// One more than the number of semicolons: "Cost;Rest" has 2 lines, while an empty title has 0.
int TitleLineCount(std::string_view title) {
  if (title.empty()) return 0;
  return 1 + static_cast<int>(std::count(title.begin(), title.end(), ';'));
}

// Text longer than the width is returned uncut, so a wide value pushes the rest of its line to the
// right and no data is lost.
std::string Pad(std::string s, std::size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

}  // namespace

bool DBLPT1(Context& ctx, const std::vector<std::string>& fields,
            const std::vector<std::string>& titles, std::string_view title) {
  ProcScope proc(ctx, "DBLPT1", __LINE__);
  if (!QUESPRINT(ctx)) return false;
  PrintNotice notice(ctx);  // after the job below has ended
  // Saved before the message is written, so the restored screen does not show it.
  const std::string prnpage = SaveScreen(ctx);
  MSGWRITE(ctx, VarText(ctx, "MSGPRN"));
  PrintJob job(ctx);

  const std::size_t i_count = fields.size();
  std::vector<std::string> heads(i_count);
  // Columns without a title keep an empty heading, and titles beyond the last column are ignored.
  for (std::size_t i = 0; i < i_count && i < titles.size(); ++i) heads[i] = titles[i];
  // Starts at 1, so the heading has a line even when no column has a title.
  int j_count = 1;
  for (const std::string& t : heads) j_count = std::max(j_count, TitleLineCount(t));

  // Each column expression compiled once; a fault goes to the error handler.
  std::vector<std::shared_ptr<const CompiledExpr>> code(i_count);
  for (std::size_t i = 0; i < i_count; ++i)
    ctx.Protect([&] {
      // If compiling faults, the slot stays null and value_of gives an empty value for that column
      // on each record.
      code[i] = ctx.eval().Compile(fields[i]);
      return Value();
    });
  auto value_of = [&](std::size_t i) {
    if (!code[i]) return Value();
    return ctx.Protect([&] { return ctx.eval().Run(*code[i]); });
  };
  const DateSettings& dates = ctx.settings().dates;
  auto width_of = [&](const Value& v) {
    Value w = LENVAR(v);
    return w.is_num() ? static_cast<std::size_t>(w.num()) : std::size_t{0};
  };
  auto text_of = [&](const Value& v) {
    Value t = VARSTR(v, dates);
    return t.is_char() ? t.str() : std::string();
  };

  std::vector<std::size_t> len_column(i_count, 0);
  for (std::size_t i = 0; i < i_count; ++i) {
    // Has to run before GoTop below, because the width is taken from the record that is current at
    // the call.
    std::size_t w = width_of(value_of(i));
    for (int k = 1; k <= j_count; ++k) w = std::max(w, TitleLine(heads[i], k).size());
    len_column[i] = w;
  }
  std::size_t len_repl = 0;
  for (std::size_t w : len_column) len_repl += w;
  // Each " ! " takes 3 columns: widths 5, 8 and 4 give 17 + 6 = 23. The test also keeps the
  // unsigned i_count - 1 from wrapping when there are no columns.
  if (i_count > 1) len_repl += 3 * (i_count - 1);
  const std::string rule = std::string(len_repl, '-') + "\r\n";

  std::string str_prn;
  if (!title.empty()) str_prn = std::string(title) + "\r\n\r\n";
  str_prn += rule;
  for (int k = 1; k <= j_count; ++k) {
    for (std::size_t i = 0; i < i_count; ++i) {
      str_prn += Pad(TitleLine(heads[i], k), len_column[i]);
      if (i + 1 < i_count) str_prn += " ! ";
    }
    str_prn += "\r\n";
  }
  str_prn += rule;
  bool isprn = MPRINTS(ctx, str_prn);

  if (isprn) {
    WorkArea& area = ctx.area();
    const uint32_t nz = area.RecNo();
    ctx.Check([&] { return area.GoTop(); });
    while (!area.Eof()) {
      std::string line;
      for (std::size_t i = 0; i < i_count; ++i) {
        line += Pad(text_of(value_of(i)), len_column[i]);
        if (i + 1 < i_count) line += " ! ";
      }
      line += "\r\n";
      isprn = MPRINTS(ctx, line);
      if (!isprn) break;
      if (!ctx.Check([&] { return area.Skip(1); })) break;
    }
    // Runs after a break too, so a print given up halfway still returns to the starting record.
    ctx.Check([&] { return area.Goto(nz); });
  }
  // Skipped once printing was given up, so the false result is kept.
  if (isprn) isprn = MPRINTS(ctx, rule);
  RestoreScreen(ctx, prnpage);
  return isprn;
}

void RegisterTablePrintFunctions(FunctionTable& t) {
  t.Register("DBLPT1", [](Context& c, Args a) {
    auto texts = [&](std::size_t i) {
      std::vector<std::string> out;
      // An argument that is no array gives an empty list. Items that are not text become "", so
      // later fields and titles keep their positions.
      if (i < a.size() && a[i].is_array())
        for (const Value& v : a[i].array()->items) out.push_back(v.is_char() ? v.str() : "");
      return out;
    };
    std::string title = builtin::Has(a, 2) && a[2].is_char() ? a[2].str() : "";
    return Value::Bool(DBLPT1(c, texts(0), texts(1), title));
  });
}

}  // namespace velt
