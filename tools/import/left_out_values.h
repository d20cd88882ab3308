// The values a row of the import leaves out (no column, or an empty cell),
// as a new card would hold them: the months in service counted from the
// date put into service to the month imported into, the residuals
// DEBET − KREDIT, the tax cost DEBET, in service; every other number 0, so
// that no number is stored blank. Fields the table lacks are left alone.
#pragma once

#include <vector>

#include "runtime/table/work_areas.h"
#include "runtime/value/value.h"

namespace velt::tools {

class LeftOutValues {
 public:
  LeftOutValues(const std::vector<FieldDesc>& fields, int open_year, int open_month);

  // `values` by field index; `given[f]` true where the row gave field f.
  void Fill(std::vector<Value>* values, const std::vector<char>& given) const;

 private:
  const std::vector<FieldDesc>& fields_;
  int year_, month_;
  int date_in_ = -1, months_ = -1, debet_ = -1, kredit_ = -1;
  int saldo_ = -1, yearsaldo_ = -1, taxcost_ = -1, in_service_ = -1;
};

}  // namespace velt::tools
