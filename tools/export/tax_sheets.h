// The tax register by depreciation group and the differences between the
// accounting and the tax book, as two sheets, figured by the printed
// reports' own code (reports/tax_books.h), so that the sheets and the
// reports cannot disagree. Both are written only when the asset table has
// the tax fields (TAXGROUP, TAXCOST, TAXKREDIT, TAXSUMMA); otherwise
// neither, and nothing is said. Every asset counts, whatever selection the
// journal has.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/export/export_context.h"
#include "tools/export/sheet_writer.h"

namespace velt::exporter {

inline constexpr const char* kTaxRegisterSheet = "Налоговый регистр";
inline constexpr const char* kDifferencesSheet = "Разницы учета";

// The heading of an asset field's column, as the other sheets head it.
using FieldHeading = std::function<std::string(const std::string& field)>;

// The asset table open in its area, the configuration as alias I. An asset
// whose group taxgroup.dic lacks is left out of the register, as the printed
// register leaves it, and named in `warnings`; without taxgroup.dic the
// register is left out, with a warning, and the differences still written.
void WriteTaxSheets(ExportContext& ec, SheetWriter& out, const FieldHeading& heading,
                    std::vector<std::string>* warnings);

}  // namespace velt::exporter
