/*
 * Reads a UTF-8 CSV source into a SourceTable of CP866 cells. The bytes are first split into raw
 * records, then each cell is converted, so quoting and separators are dealt with before the
 * character set. Directives must precede the header, because @structure decides whether header
 * cells are full field declarations or bare names; in the latter case `fields` stays empty for the
 * installer to fill. ParseFieldDecl and SourceError also serve the installer, so structure tables
 * and value faults follow the same rules and message form.
 */
#include "tools/install/source_table.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "runtime/platform/cp866.h"

namespace velt::install {
namespace {

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Splits the file into records of cells; comment and directive lines are
// handed back separately, in file order, as records of one raw cell.
struct RawRecord {
  // The line the record starts on; a quoted cell may carry it over several more.
  int line = 0;
  char kind = 'r';  // 'r' record, '@' directive
  std::vector<std::string> cells;
};

// Walks the text once, each turn of the outer loop beginning at the start of a line. Quoted cells
// may hold commas, quotes and line breaks. Cells come out as untouched UTF-8, which is sound
// because the separators are ASCII and never occur inside a multi-byte character. False stops at
// the first fault, with `error` set.
bool SplitRecords(const std::string& text, const std::string& file, std::vector<RawRecord>* out,
                  Status* error) {
  std::size_t i = 0;
  int line = 1;
  const std::size_t n = text.size();
  // A byte-order mark would otherwise become part of the first cell, or hide a directive on the
  // first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  while (i < n) {
    // At the start of a line.
    if (text[i] == '\n' || (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
      i += text[i] == '\r' ? 2 : 1;
      ++line;
      continue;
    }
    // These signs are special only as the first character of a line outside quotes; a record whose
    // first cell begins with one must quote that cell.
    if (text[i] == '#' || text[i] == '@') {
      std::size_t end = text.find('\n', i);
      if (end == std::string::npos) end = n;
      std::string body = text.substr(i, end - i);
      if (!body.empty() && body.back() == '\r') body.pop_back();
      // Comments end here and are dropped; a directive is passed on without its "@".
      if (body[0] == '@') out->push_back({line, '@', {body.substr(1)}});
      i = end < n ? end + 1 : n;
      ++line;
      continue;
    }
    RawRecord rec;
    rec.line = line;
    std::string cell;
    bool in_record = true;
    while (in_record) {
      if (i < n && text[i] == '"') {
        ++i;
        for (;;) {
          // An unclosed quote swallows the rest of the file, so the record's first line is named,
          // not the last one reached.
          if (i >= n) {
            *error = SourceError(file, rec.line, "ячейка в кавычках не закрыта");
            return false;
          }
          char c = text[i];
          if (c == '"') {
            // A doubled quote stands for one: "a""b" in the file gives a"b.
            if (i + 1 < n && text[i + 1] == '"') {
              cell.push_back('"');
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          // Line breaks inside a cell are kept as a bare LF whatever the file uses; the memo
          // conversion relies on this when it writes CR LF.
          if (c == '\r' && i + 1 < n && text[i + 1] == '\n') {
            ++i;
            continue;
          }
          if (c == '\n') ++line;
          cell.push_back(c);
          ++i;
        }
        // After the closing quote only a separator or the end of the text may follow, so "a"b is
        // refused.
        if (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          *error = SourceError(file, line, "текст после ячейки в кавычках");
          return false;
        }
      } else {
        while (i < n && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
          if (text[i] == '"') {
            *error = SourceError(file, line, "кавычка внутри ячейки без кавычек");
            return false;
          }
          cell.push_back(text[i++]);
        }
      }
      rec.cells.push_back(std::move(cell));
      // A moved-from string has no specified content, so it is emptied before the next cell.
      cell.clear();
      // A comma promises another cell, even an empty one: "a,b," gives three cells.
      if (i < n && text[i] == ',') {
        ++i;
        continue;
      }
      // Takes CR LF, a bare LF or the end of the file, so the last line needs no line break.
      if (i < n && text[i] == '\r') ++i;
      if (i < n && text[i] == '\n') {
        ++i;
        ++line;
      }
      in_record = false;
    }
    out->push_back(std::move(rec));
  }
  return true;
}

}  // namespace

// A line of 0 means the fault concerns the file as a whole, and the number is left out of the
// message.
Status SourceError(const std::string& file, int line, const std::string& message) {
  ErrorInfo e;
  e.gen_code = gen::kCorruption;
  e.subsystem = "INSTALL";
  e.filename = file;
  e.description =
      line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
  return Status::Error(std::move(e));
}

// On false, `bad` holds the offending character in its own UTF-8 bytes, or a note that the
// encoding is broken, while `out` keeps what was converted so far.
bool Utf8ToCp866Strict(const std::string& utf8, std::string* out, std::string* bad) {
  out->clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot begin a
    // character.
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    // i + extra is the index of the character's last byte, so this also catches a character cut
    // off by the end of the text.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size()) {
      *bad = "(неверный UTF-8)";
      return false;
    }
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80) {
        *bad = "(неверный UTF-8)";
        return false;
      }
      // Each continuation byte adds six bits: D0 94 gives 0x10, then 0x414, the letter Д.
      cp = (cp << 6) | (c & 0x3F);
    }
    int code = cp < 0x80 ? static_cast<int>(cp) : UnicodeToCp866(cp);
    if (code < 0) {
      *bad = utf8.substr(i, static_cast<std::size_t>(extra) + 1);
      return false;
    }
    out->push_back(static_cast<char>(code));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}

// "SUMMA:N:12:2" gives a numeric field of width 12 with 2 decimals. The name is stored in upper
// case, which lets columns be matched by plain comparison.
bool ParseFieldDecl(const std::string& decl, FieldDesc* out, std::string* error) {
  std::vector<std::string> parts;
  std::stringstream ss(decl);
  for (std::string p; std::getline(ss, p, ':');) parts.push_back(Trim(p));
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() || parts[1].size() != 1) {
    *error = "описание поля \"" + decl + "\" не вида ИМЯ:ТИП[:ДЛИНА[:ДЕС]]";
    return false;
  }
  FieldDesc f;
  f.name = Cp866Upper(parts[0]);
  auto number = [&](const std::string& s, int* v) {
    // Three digits at most, which also keeps stoi within range.
    if (s.empty() || s.size() > 3) return false;
    for (char c : s)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    *v = std::stoi(s);
    return true;
  };
  int len = 0, dec = 0;
  // A part that is absent counts as good here and leaves zero; whether it may be absent is decided
  // once the type is known.
  bool len_ok = parts.size() < 3 || number(parts[2], &len);
  bool dec_ok = parts.size() < 4 || number(parts[3], &dec);
  switch (std::toupper(static_cast<unsigned char>(parts[1][0]))) {
    case 'C':
      f.type = FieldType::kChar;
      break;
    case 'N':
      f.type = FieldType::kNumeric;
      break;
    case 'D':
      f.type = FieldType::kDate;
      // D, L and M have fixed widths, set here because a declaration may not give one.
      len = 8;
      break;
    case 'L':
      f.type = FieldType::kLogical;
      len = 1;
      break;
    case 'M':
      f.type = FieldType::kMemo;
      len = 10;
      break;
    default:
      *error = "неизвестный тип поля в \"" + decl + "\"";
      return false;
  }
  // C needs a length and takes no decimals, N needs a length and may add decimals, the others take
  // neither: "X:C:10:2" and "X:D:8" are both refused.
  bool sized = f.type == FieldType::kChar || f.type == FieldType::kNumeric;
  if (!len_ok || !dec_ok || (sized && parts.size() < 3) || (!sized && parts.size() > 2) ||
      (f.type == FieldType::kChar && parts.size() > 3)) {
    *error = "неверная ширина в \"" + decl + "\"";
    return false;
  }
  f.width = len;
  f.decimals = dec;
  *out = f;
  return true;
}

Status ReadSourceTable(const std::string& path, SourceTable* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ErrorInfo e;
    e.gen_code = gen::kRead;
    e.subsystem = "INSTALL";
    e.filename = path;
    e.description = path + ": cannot be read";
    return Status::Error(std::move(e));
  }
  std::stringstream buf;
  buf << in.rdbuf();
  std::vector<RawRecord> records;
  Status error;
  if (!SplitRecords(buf.str(), path, &records, &error)) return error;

  SourceTable t;
  t.source_path = path;
  // The target name is the file name less ".csv", so config.vlt.csv becomes config.vlt; @file may
  // replace it below.
  t.target = BaseName(path);
  if (t.target.size() <= 4 || t.target.compare(t.target.size() - 4, 4, ".csv") != 0)
    return SourceError(path, 0, "имя исходного файла таблицы оканчивается на \".csv\"");
  t.target.resize(t.target.size() - 4);

  bool have_header = false;
  for (RawRecord& r : records) {
    if (r.kind == '@') {
      // A directive after the header would come too late to affect how the header was read.
      if (have_header) return SourceError(path, r.line, "директивы пишутся до строки заголовка");
      std::string d = Trim(r.cells[0]);
      if (d == "samples") {
        t.samples = true;
      } else if (d.rfind("structure", 0) == 0 && d.size() > 9 && (d[9] == ' ' || d[9] == '\t')) {
        t.structure = Trim(d.substr(9));
      } else if (d.rfind("file", 0) == 0 && d.size() > 4 && (d[4] == ' ' || d[4] == '\t')) {
        t.target = Trim(d.substr(4));
      } else {
        return SourceError(path, r.line, "неизвестная директива @" + d);
      }
      continue;
    }
    std::vector<std::string> cells;
    for (const std::string& c : r.cells) {
      std::string cp, bad;
      if (!Utf8ToCp866Strict(c, &cp, &bad))
        return SourceError(path, r.line, "знак, которого нет в CP866: " + bad);
      cells.push_back(std::move(cp));
    }
    if (!have_header) {
      have_header = true;
      for (const std::string& c : cells) {
        std::string cell = Trim(c);
        // Without @structure the header itself declares the fields, and fields and columns then
        // run in parallel.
        if (t.structure.empty()) {
          FieldDesc f;
          std::string why;
          if (!ParseFieldDecl(cell, &f, &why)) return SourceError(path, r.line, why);
          t.fields.push_back(f);
          t.columns.push_back(f.name);
        } else {
          if (cell.empty() || cell.find(':') != std::string::npos)
            return SourceError(path, r.line, "с @structure в заголовке только имена полей");
          t.columns.push_back(Cp866Upper(cell));
        }
      }
      // Names are already in upper case, so "Name" and "NAME" count as the same column.
      for (std::size_t a = 0; a < t.columns.size(); ++a)
        for (std::size_t b = a + 1; b < t.columns.size(); ++b)
          if (t.columns[a] == t.columns[b])
            return SourceError(path, r.line, "столбец " + t.columns[a] + " назван дважды");
      continue;
    }
    // This makes every row as long as the header, which lets the installer index cells by column
    // without a further check.
    if (cells.size() != t.columns.size())
      return SourceError(path, r.line,
                         "в записи ячеек: " + std::to_string(cells.size()) + ", в заголовке: " +
                             std::to_string(t.columns.size()));
    t.rows.push_back(std::move(cells));
    // Runs parallel to `rows`, so a value fault found later can still name its line.
    t.row_lines.push_back(r.line);
  }
  if (!have_header) return SourceError(path, 0, "нет строки заголовка");
  *out = std::move(t);
  return Status::Ok();
}

}  // namespace velt::install
