#include "ui/format/amount_format.h"

#include "runtime/value/number_rules.h"

namespace velt {

Amount FormatAmount(Context& ctx, double x) {
  Amount a;
  WorkArea* config = ctx.areas().Find("I");
  const int field = config != nullptr && config->used() ? config->FieldIndex("FORMAT") : -1;
  if (field < 0 || config->Field(field).type != FieldType::kNumeric) {
    a.fits = true;
    a.value = Value::Num(x, 2);
    a.text = FormatNumber(x, DefaultWidth(x, 2), 2);
    return a;
  }
  const FieldDesc& f = config->Field(field);
  // Too wide: rounded to the decimals but kept whole, in the format's width,
  // where it shows as asterisks (sums made of it stay right).
  a.value = Value::Num(RoundHalfAway(x, f.decimals), f.width, f.decimals);
  a.text.assign(static_cast<std::size_t>(f.width), '*');
  if (!NumberFits(x, f.width, f.decimals)) return a;
  if (!ctx.Check([&] { return config->Put(field, Value::Num(x, f.width, f.decimals)); })) return a;
  a.fits = true;
  a.value = config->Get(field);
  a.text = FormatNumber(a.value.num(), f.width, f.decimals);
  return a;
}

}  // namespace velt
