// What each column of the file holds. A column is named by a field of the
// asset table (NUMBER, DEBET, ...), by the field's label on the card
// ("account.vlt") or its heading in the journal ("journal.vlt"), letter case
// and trailing dots aside; "<label> (наименование)" is the name of a
// dictionary code, as the export writes it beside the code: it is checked
// against the dictionary and not stored.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/table/work_areas.h"

namespace velt::tools {

// A field as the user knows it: its label and the dictionary it is chosen from.
struct FieldInfo {
  std::string label;      // CP866: the card's, else the journal's, else the name
  std::string heading;    // CP866: the journal's column heading, if any
  std::string dict_dbf;   // "" = no dictionary
  std::string dict_code;  // the dictionary's code field
  std::string dict_name;  // the field of the name the card shows
};

// A dictionary's codes with their names (CP866, trimmed); numeric codes by value.
struct Dictionary {
  bool readable = false;
  std::map<double, std::string> numbers;
  std::map<std::string, std::string> texts;
  // The name of a code; nullptr when the code is not in the dictionary.
  const std::string* NameOf(const Value& code) const;
};

struct Column {
  int field = -1;         // field index in the asset table; -1 not known
  bool name_of = false;   // the dictionary name of `field`, not stored
  bool unnamed = false;   // no header text: its cells must be empty
};

struct ColumnFault {
  int cell = 0;
  std::string why;  // UTF-8
};

// The fields' labels and dictionaries, read from the working directory's
// configuration tables (areas' search path: the period directory).
std::vector<FieldInfo> ReadFieldInfo(WorkAreas& areas, const std::vector<FieldDesc>& fields);
Dictionary ReadDictionary(WorkAreas& areas, const FieldInfo& f);

// The columns of the header (CP866 cells); faults: unknown names, a field
// named twice, the asset number missing (cell -1).
std::vector<Column> MapColumns(const std::vector<std::string>& header, const std::vector<FieldDesc>& fields,
                               const std::vector<FieldInfo>& info, std::vector<ColumnFault>* faults);

// "«Введен в эксплуатацию» (DATE_IN)", as messages name a field (UTF-8).
std::string FieldTitle(const FieldDesc& f, const FieldInfo& info);

}  // namespace velt::tools
