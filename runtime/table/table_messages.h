// Texts of the table engine's errors and warnings, in CP866 like the rest of
// the screen. The variable detail (record number, field name, the value)
// is appended by the caller; the file name travels in ErrorInfo::filename.
#pragma once

#include <string_view>

#include "runtime/platform/cp866.h"

namespace velt::table_msg {

inline constexpr std::string_view kOpen = "Ошибка открытия файла"_cp;
inline constexpr std::string_view kInUse = "Файл занят другой программой"_cp;
inline constexpr std::string_view kLock = "Ошибка блокировки файла"_cp;
inline constexpr std::string_view kRead = "Ошибка чтения"_cp;
inline constexpr std::string_view kWrite = "Ошибка записи"_cp;
inline constexpr std::string_view kReadOnly = "Таблица открыта только для чтения"_cp;
inline constexpr std::string_view kAppendLock = "Не удалось заблокировать добавление записи"_cp;
inline constexpr std::string_view kReserve = "Номер новой записи не может быть выделен"_cp;
// "Запись N вне таблицы"
inline constexpr std::string_view kRecord = "Запись "_cp;
inline constexpr std::string_view kOutOfRange = " вне таблицы"_cp;
// "Ошибка чтения: файл короче записи N"
inline constexpr std::string_view kShorterThan = "Ошибка чтения: файл короче записи "_cp;
// "Число записей в заголовке (33) не совпадает с длиной файла (32 записи)"
inline constexpr std::string_view kCountHead = "Число записей в заголовке ("_cp;
inline constexpr std::string_view kCountFile = ") не совпадает с длиной файла ("_cp;
inline constexpr std::string_view kCountTail = " записей)"_cp;
// "Ошибка типа данных: поле NAME"
inline constexpr std::string_view kDataType = "Ошибка типа данных: поле "_cp;
// "Ошибка ширины данных: 354848093750.00 не помещается в поле SUMMA"
inline constexpr std::string_view kDataWidth = "Ошибка ширины данных: "_cp;
inline constexpr std::string_view kNoFit = " не помещается в поле "_cp;

}  // namespace velt::table_msg
