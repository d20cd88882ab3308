// Headings of the standard asset fields that neither the card nor the
// journal labels (the months in service, the note, and the fields of the
// depreciation methods and of the tax book). A spreadsheet export heads
// their columns with these, and a spreadsheet import takes them back. The
// card's own label, where it has one, comes first. UTF-8.
#pragma once

#include <string_view>

namespace velt {

struct FieldLabel {
  std::string_view field, label;
};

inline constexpr FieldLabel kStandardFieldLabels[] = {
    {"MONTHS", "Месяцев в эксплуатации"},
    {"NOTES", "Примечание"},
    {"METHOD", "Способ начисления"},
    {"LIFE", "Срок полезного использования, мес."},
    {"LIQVALUE", "Ликвидационная стоимость"},
    {"COEF", "Коэффициент ускорения"},
    {"OUTPUT", "Выработка за месяц"},
    {"OUTPUTALL", "Выработка за весь срок"},
    {"YEARSALDO", "Остаточная стоимость на начало года"},
    {"TAXGROUP", "Амортизационная группа"},
    {"TAXLIFE", "Срок использования в налоговом учете, мес."},
    {"TAXMETHOD", "Метод начисления в налоговом учете"},
    {"TAXCOST", "Стоимость в налоговом учете"},
    {"TAXKREDIT", "Налоговая амортизация накопленная"},
    {"TAXSUMMA", "Налоговая амортизация за месяц"},
};

// The heading of `field` (upper case), or empty when it has none here.
constexpr std::string_view StandardFieldLabel(std::string_view field) {
  for (const FieldLabel& l : kStandardFieldLabels)
    if (l.field == field) return l.label;
  return {};
}

}  // namespace velt
