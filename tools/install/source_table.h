// One table of the standard installation as it is kept in the repository:
// a UTF-8 CSV file whose name is the output file's name plus ".csv"
// (install/README.md describes the format).
//
//   # comment                      whole line, outside a quoted cell
//   @structure velt.str            the fields come from that structure file
//   @samples                       the records are sample data (--no-samples)
//   @file species.dic              the output file's name, when it differs from
//                                  the source's name without ".csv"
//   NUMBER:N:6:0,NAME:C:30,...     typed header: NAME:TYPE[:LEN[:DEC]]
//   NUMBER,NAME,...                bare header (with @structure): a subset of
//                                  the structure's fields, in any order
//   1001,"Здание, цех",...         one record per line; quoted cells may hold
//                                  commas, "" and line breaks
//
// Reading converts every cell to CP866 and checks the layout; the values are
// checked against their fields by the installer, which knows the structures.
#pragma once

#include <string>
#include <vector>

#include "runtime/table/work_areas.h"
#include "runtime/value/error_info.h"

namespace velt::install {

struct SourceTable {
  std::string target;       // output file name: "@file", else the source's name without ".csv"
  std::string source_path;  // for messages
  std::string structure;    // "@structure" file name; empty with a typed header
  bool samples = false;     // "@samples"
  // Typed header: the table's fields. With @structure: empty until the
  // installer resolves the structure.
  std::vector<FieldDesc> fields;
  std::vector<std::string> columns;            // header names, upper case
  std::vector<std::vector<std::string>> rows;  // CP866 cells, one per column
  std::vector<int> row_lines;                  // source line where each row starts
};

// Reads and checks one source file. Errors (gen::kRead for an unreadable
// file, gen::kCorruption for a fault of the format) name the file and line.
Status ReadSourceTable(const std::string& path, SourceTable* out);

// Parses a field declaration "NAME:C:30", "NAME:N:14:2", "NAME:D", "NAME:L",
// "NAME:M". False when it is not one; `error` then says why.
bool ParseFieldDecl(const std::string& decl, FieldDesc* out, std::string* error);

// UTF-8 to CP866, refusing characters that CP866 lacks (false, `bad` holds
// the offending character).
bool Utf8ToCp866Strict(const std::string& utf8, std::string* out, std::string* bad);

// An error of the installation sources or of the installation itself.
Status SourceError(const std::string& file, int line, const std::string& message);

}  // namespace velt::install
