// Texts of the table engine's errors and warnings, in CP866 like the rest of
// the screen. The variable detail (record number, field name, the value)
// is appended by the caller; the file name travels in ErrorInfo::filename.
#pragma once

#include <string_view>

#include "runtime/platform/cp866.h"

namespace velt::table_msg {

// CP866 holds one byte per character, so size() of any text here is also its width in screen
// columns. A constexpr view can only point at static storage, so a caller may keep one for as long
// as it likes. It needs a std::string copy only to append detail or to hand the text to
// Status::Error, as work_areas.cpp does.
inline constexpr std::string_view kOpen = "Ошибка открытия файла"_cp;
// WorkArea::Use, WorkArea::OpenIndex and WorkAreas::ReadStructure send this with DOS code 2 and
// with retry and default both allowed.
inline constexpr std::string_view kNotFound = "Ошибка открытия: файл не найден"_cp;
// NotUsed in work_areas.cpp sends this for a command given to an area without a table; the
// command's name is a separate argument, not part of the text.
inline constexpr std::string_view kNoTable = "Рабочая область не занята"_cp;
// WorkArea::Put and PutRaw send this when the field index falls outside 0 to FieldCount() - 1.
inline constexpr std::string_view kNoField = "Нет такого поля"_cp;
// OpenIndex appends the key text straight after the space, so a key CODE gives "Ключ индекса не
// вычисляется: CODE".
inline constexpr std::string_view kKeyNotEvaluated = "Ключ индекса не вычисляется: "_cp;
// A whole message, unlike kCreate below: the target path is open in a work area, so there is no
// system error to append.
inline constexpr std::string_view kCreateOpen = "Ошибка создания: файл открыт"_cp;
// WorkAreas::Create appends the system's own error text here, hence the closing colon and space.
inline constexpr std::string_view kCreate = "Ошибка создания: "_cp;
// ReadStructure appends the first column it misses, in the order FIELD_NAME, FIELD_TYPE,
// FIELD_LEN, FIELD_DEC.
inline constexpr std::string_view kNotStructure = "Это не таблица структуры: нет поля "_cp;
inline constexpr std::string_view kInUse = "Файл занят другой программой"_cp;
inline constexpr std::string_view kLock = "Ошибка блокировки файла"_cp;
inline constexpr std::string_view kRead = "Ошибка чтения"_cp;
inline constexpr std::string_view kWrite = "Ошибка записи"_cp;
inline constexpr std::string_view kReadOnly = "Таблица открыта только для чтения"_cp;
inline constexpr std::string_view kAppendLock = "Не удалось заблокировать добавление записи"_cp;
inline constexpr std::string_view kReserve = "Номер новой записи не может быть выделен"_cp;
inline constexpr std::string_view kNotOpen = "Таблица не открыта"_cp;
inline constexpr std::string_view kNotWritten = "Запись не записана"_cp;
inline constexpr std::string_view kNotWrittenOnClose = "Запись не записана при закрытии таблицы"_cp;
// "Запись N вне таблицы"
inline constexpr std::string_view kRecord = "Запись "_cp;
// The spaces round an inserted value belong to the constants, here and in the pairs below, so the
// caller appends the bare number or name. Trimming one would run the words together.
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

// The table header ("Повреждён заголовок таблицы: поле 2 неверно: ширина поля NUMBER").
inline constexpr std::string_view kBadHeader = "Повреждён заголовок таблицы: "_cp;
// From here to kFieldsTake the texts start in lower case because they continue a sentence begun by
// a prefix. The example above is built as kBadHeader, kField, "2", kInvalid, kWidthOf, "NUMBER".
inline constexpr std::string_view kNameLength = "длина имени поля"_cp;
inline constexpr std::string_view kFieldName = "имя поля "_cp;
inline constexpr std::string_view kWidthOf = "ширина поля "_cp;
inline constexpr std::string_view kDecimalsOf = "число десятичных знаков поля "_cp;
inline constexpr std::string_view kTypeOf = "тип поля "_cp;
inline constexpr std::string_view kField = "поле "_cp;
inline constexpr std::string_view kInvalid = " неверно: "_cp;
inline constexpr std::string_view kShortHeader = "файл короче своего заголовка"_cp;
// Opens a parenthesis that the text leaves open, so the closing one has to be appended after the
// version byte.
inline constexpr std::string_view kNotDbf = "это не таблица dBASE III (байт версии "_cp;
inline constexpr std::string_view kHeaderLength = "длина заголовка "_cp;
inline constexpr std::string_view kTooManyFields = "слишком много полей"_cp;
inline constexpr std::string_view kNoFields = "нет полей"_cp;
inline constexpr std::string_view kRecordLength = "длина записи "_cp;
// Starts with a comma, to follow the number after kRecordLength directly: "длина записи 50, а поля
// занимают 48".
inline constexpr std::string_view kFieldsTake = ", а поля занимают "_cp;
// Creating a table.
inline constexpr std::string_view kFieldCount = "Недопустимое число полей"_cp;
// Ends in a colon and space like kBadHeader, so the lower-case field details above read correctly
// after it too.
inline constexpr std::string_view kCreateInvalid = "Неверно задано: "_cp;
inline constexpr std::string_view kDuplicate = "Поле повторяется: "_cp;
inline constexpr std::string_view kRecordTooLong = "Слишком длинная запись"_cp;
// The memo file.
inline constexpr std::string_view kMemoOpen = "Ошибка открытия мемо-файла"_cp;
inline constexpr std::string_view kMemoMissing = "Нет мемо-файла"_cp;
inline constexpr std::string_view kMemoReadOnly = "Мемо-файл открыт только для чтения"_cp;
inline constexpr std::string_view kMemoBadHeader = "Повреждён заголовок мемо-файла"_cp;
inline constexpr std::string_view kMemoNoEnd = "Повреждён мемо-файл: нет метки конца"_cp;
// "Повреждён мемо-файл: блок 9999 за концом файла"
inline constexpr std::string_view kMemoBlock = "Повреждён мемо-файл: блок "_cp;
// The leading space separates this from the block number placed after kMemoBlock.
inline constexpr std::string_view kMemoPastEnd = " за концом файла"_cp;

// The index file ("Повреждён индекс: страница 7").
inline constexpr std::string_view kBadIndex = "Повреждён индекс: "_cp;
// The lower-case texts down to kIndexRecordOutN read as the detail after kBadIndex. Those ending
// in a space, such as kIndexVersion and kIndexPage, need a value after them as well.
inline constexpr std::string_view kIndexCannotExamine = "не удается прочитать сведения о файле"_cp;
inline constexpr std::string_view kIndexForeign = "это не индекс этой программы"_cp;
inline constexpr std::string_view kIndexVersion = "неизвестная версия индекса "_cp;
inline constexpr std::string_view kIndexChecksum = "неверная контрольная сумма заголовка"_cp;
inline constexpr std::string_view kIndexHeader = "неверные поля заголовка"_cp;
inline constexpr std::string_view kIndexNotClosed = "индекс не был закрыт после записи"_cp;
inline constexpr std::string_view kIndexPageNumber = "номер страницы вне файла: "_cp;
inline constexpr std::string_view kIndexShortPage = "короткая страница "_cp;
inline constexpr std::string_view kIndexPage = "страница "_cp;
inline constexpr std::string_view kIndexTooDeep = "дерево глубже возможного"_cp;
inline constexpr std::string_view kIndexLeafChain = "цепочка листов"_cp;
inline constexpr std::string_view kIndexLeafLoop = "цепочка листов замкнута"_cp;
inline constexpr std::string_view kIndexRecordOut = "запись вне таблицы"_cp;
// The same wording as kIndexRecordOut but with room for the record number; a change to one belongs
// in the other.
inline constexpr std::string_view kIndexRecordOutN = "запись вне таблицы: "_cp;
// The capital marks the return to messages that stand alone, without kBadIndex in front.
inline constexpr std::string_view kIndexReadOnly = "Индекс открыт только для чтения"_cp;
inline constexpr std::string_view kIndexWrite = "Ошибка записи индекса: "_cp;
inline constexpr std::string_view kIndexKeyMissing = "Не задан ключ индекса"_cp;
inline constexpr std::string_view kIndexKeyType = "Ключ индекса не символьный, не числовой, не дата и не логический: "_cp;
inline constexpr std::string_view kIndexKeyTypeDiffers = "Тип ключа индекса другой в записи "_cp;
inline constexpr std::string_view kIndexKeyMismatch = "Тип ключа не совпадает с индексом: "_cp;
// Why an index is rebuilt.
inline constexpr std::string_view kStaleNoSource = "нет сведений о таблице, по которой он построен"_cp;
// Takes two counts with kStaleRecordsHas between them: an index built for 33 records over a table
// of 32 reads "построен для 33 записей, в таблице 32". The second number ends the text.
inline constexpr std::string_view kStaleBuiltFor = "построен для "_cp;
inline constexpr std::string_view kStaleRecordsHas = " записей, в таблице "_cp;
inline constexpr std::string_view kStaleWrittenAfter = "таблица записана после индекса"_cp;
// Seek.
inline constexpr std::string_view kSeekNoOrder = "Поиск без управляющего индекса"_cp;
inline constexpr std::string_view kSeekKeyType = "Тип ключа поиска не совпадает с индексом"_cp;
// Data read from a record.
inline constexpr std::string_view kBadNumber = "Повреждены данные: не число в поле "_cp;
// Ends where the field name goes, not the block number, although the text speaks of the number.
inline constexpr std::string_view kBadMemoBlock = "Повреждены данные: номер блока мемо в поле "_cp;
inline constexpr std::string_view kNotLocked = "Запись не заблокирована"_cp;
// Total and pack.
inline constexpr std::string_view kTotalNoOrder = "Для итогов нужен управляющий индекс"_cp;
inline constexpr std::string_view kTotalSelf = "Итоги нельзя записать в ту же таблицу"_cp;
inline constexpr std::string_view kTotalNotNumeric = "Итоги по нечисловому полю: "_cp;
// Ends in a colon and space, so it needs a detail after it; the two kTotal texts at the top of
// this group are complete without one.
inline constexpr std::string_view kExclusive = "Нужен монопольный доступ к таблице: "_cp;

}  // namespace velt::table_msg
