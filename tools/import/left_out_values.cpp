/*
 * Completes a row before it is stored: the constructor finds the fields by name and type once, and
 * Fill then derives or zeroes what the row did not give.
 */
#include "tools/import/left_out_values.h"

#include <cmath>

#include "core/months_in_service.h"

namespace velt::tools {
namespace {

// The type must match as well, so a field of the same name but another type counts as absent (-1).
int FieldOf(const std::vector<FieldDesc>& fields, const char* name, FieldType type) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].name == name && fields[i].type == type) return static_cast<int>(i);
  return -1;
}

// Adding 0.0 turns a negative zero into a plain one: -0.001 at 2 decimals rounds to -0, then
// becomes 0.
double Rounded(double x, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(x * scale) / scale + 0.0;
}

}  // namespace

LeftOutValues::LeftOutValues(const std::vector<FieldDesc>& fields, int open_year, int open_month)
    : fields_(fields), year_(open_year), month_(open_month) {
  const FieldType n = FieldType::kNumeric;
  date_in_ = FieldOf(fields, "DATE_IN", FieldType::kDate);
  in_service_ = FieldOf(fields, "IN_SERVICE", FieldType::kLogical);
  months_ = FieldOf(fields, "MONTHS", n), debet_ = FieldOf(fields, "DEBET", n), kredit_ = FieldOf(fields, "KREDIT", n);
  saldo_ = FieldOf(fields, "SALDO", n), yearsaldo_ = FieldOf(fields, "YEARSALDO", n);
  taxcost_ = FieldOf(fields, "TAXCOST", n);
}

void LeftOutValues::Fill(std::vector<Value>* values, const std::vector<char>& given) const {
  std::vector<Value>& v = *values;
  // An absent or nil field counts as 0.
  auto num = [&](int f) { return f >= 0 && v[static_cast<std::size_t>(f)].is_num() ? v[static_cast<std::size_t>(f)].num() : 0.0; };
  auto derive = [&](int f, double x) {
    // A given value is never overwritten, even if it disagrees with the formula.
    if (f < 0 || given[static_cast<std::size_t>(f)]) return;
    const FieldDesc& fd = fields_[static_cast<std::size_t>(f)];
    v[static_cast<std::size_t>(f)] = Value::Num(Rounded(x, fd.decimals), fd.width, fd.decimals);
  };
  if (months_ >= 0) {
    const Value& d = date_in_ >= 0 ? v[static_cast<std::size_t>(date_in_)] : Value();
    // Without a date an empty Date is passed; no result means 0 months.
    derive(months_, MonthsInService(d.is_date() ? d.date() : Date(), year_, month_).value_or(0));
  }
  // DEBET 1000 and KREDIT 250 give 750.
  derive(saldo_, num(debet_) - num(kredit_));
  derive(yearsaldo_, num(debet_) - num(kredit_));
  derive(taxcost_, num(debet_));
  // A blank would read as "on conservation", and nothing would ever be charged.
  if (in_service_ >= 0 && !given[static_cast<std::size_t>(in_service_)])
    v[static_cast<std::size_t>(in_service_)] = Value::Bool(true);
  // Touches only numbers still unset, so derived values stay.
  for (std::size_t f = 0; f < fields_.size(); ++f)
    if (fields_[f].type == FieldType::kNumeric && !v[f].is_num())
      v[f] = Value::Num(0, fields_[f].width, fields_[f].decimals);
}

}  // namespace velt::tools
