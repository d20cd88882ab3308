// Descriptions of the interpreter's own faults, as the error handler shows them.
#pragma once

#include <string_view>

#include "runtime/platform/cp866.h"

namespace velt::msg {

inline constexpr std::string_view kArg = "Ошибка аргумента"_cp;
// Reads "Sorting...": a progress text rather than a fault.
inline constexpr std::string_view kSorting = "Сортирую..."_cp;
inline constexpr std::string_view kBound = "Индекс вне границ массива"_cp;
inline constexpr std::string_view kStrOverflow = "Слишком длинная строка"_cp;
inline constexpr std::string_view kZeroDiv = "Деление на ноль"_cp;
// Goes out under two codes: gen::kNumOverflow for values too large and gen::kNumErr for a power
// that is no number.
inline constexpr std::string_view kNumErr = "Ошибка вычисления"_cp;
// SyntaxError appends the position, as in " (5)".
inline constexpr std::string_view kSyntax = "Синтаксическая ошибка"_cp;
// Covers both parser limits, nesting depth and tree height.
inline constexpr std::string_view kComplexity = "Слишком сложное выражение"_cp;
inline constexpr std::string_view kNoFunc = "Неопределенная функция"_cp;
inline constexpr std::string_view kNoVar = "Неопределенная переменная"_cp;
inline constexpr std::string_view kNoAlias = "Область не используется"_cp;
inline constexpr std::string_view kInternal = "Внутренняя ошибка"_cp;

}  // namespace velt::msg
