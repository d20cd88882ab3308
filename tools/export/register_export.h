// The register of a working directory as sheets: the assets with every field
// decoded and the dictionary codes also as their texts, the month's postings
// with the asset and the accounts named, the month's totals as the totals
// window (F3) shows them, computed by the same code, and, where the asset
// table has the tax fields, the tax register and the differences between the
// books as the print menu prints them (tax_sheets.h).
//
// The tables are read from a private copy (snapshot.h): the export works
// while the program runs and changes nothing in the working directory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velt::exporter {

struct ExportOptions {
  std::string work;    // the working directory
  std::string period;  // "YYYY.MM"; "" = the working period of config.vlt
  std::string xlsx;    // a workbook to write, or
  std::string csv;     // a directory for one CSV file per sheet
  bool csv_comma = false;  // CSV with commas and decimal points instead of ';' and decimal commas
};

struct ExportResult {
  std::string period;
  std::size_t assets = 0, postings = 0;
  std::vector<std::string> warnings;  // a table cut short, read as far as it goes
};

// Sheet titles and the CSV file names.
inline constexpr const char* kAssetSheet = "Основные средства";
inline constexpr const char* kPostingSheet = "Проводки";
inline constexpr const char* kTotalsSheet = "Итоги";

// False with the reason in *error; nothing is then left under the target
// names (an earlier file of that name stays as it was).
bool ExportRegister(const ExportOptions& options, ExportResult* result, std::string* error);

}  // namespace velt::exporter
