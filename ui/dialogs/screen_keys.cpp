// The key tables of the screens.
#include "ui/dialogs/screen_keys.h"

#include "runtime/platform/cp866.h"

namespace velt {
namespace {

// Kept out of the tables below: F1 is added to each help window, and to a legend that has room for
// it, so a row for it in a table would show it twice.
constexpr ScreenKey kHelp = {"F1", "Помощь"_cp, "эта помощь"_cp};

// The rows here and in the tables below hold only texts: they tell what a key does but do not bind
// it, so a key that changes in a screen's code has to be changed here as well. No journal row has
// a legend word, so LegendKeys gives an empty list for this screen and the rows serve the help
// alone.
constexpr ScreenKey kJournal[] = {
    {"Стрелки, PgUp, PgDn"_cp, {}, "по карточкам и колонкам"_cp},
    {"Home, End"_cp, {}, "в начало, в конец"_cp},
    {"Space"_cp, {}, "пометить карточку или снять пометку"_cp},
    {"+  -"_cp, {}, "пометить, снять пометку по диапазону колонки"_cp},
    {"Ins"_cp, {}, "новая карточка"_cp},
    {"Enter"_cp, {}, "карточка основного средства"_cp},
    {"Del"_cp, {}, "удалить помеченные (или текущую) карточки"_cp},
    {"F3"_cp, {}, "итоги месяца"_cp},
    {"F4"_cp, {}, "расчет помеченных (или текущей) карточек"_cp},
    {"F5"_cp, {}, "таблица расчетов месяца"_cp},
    {"F6"_cp, {}, "выборка"_cp},
    {"F7"_cp, {}, "поиск значения в текущей колонке"_cp},
    {"F8"_cp, {}, "рабочая дата, перевод на новый месяц"_cp},
    {"F9"_cp, {}, "настройки"_cp},
    {"Alt-P"_cp, {}, "проверка месяца"_cp},
    {"Alt-H"_cp, {}, "история карточки"_cp},
    {"F10"_cp, {}, "главное меню"_cp},
    {"Tab"_cp, {}, "калькулятор"_cp},
    {"Esc"_cp, {}, "завершить работу"_cp},
};

// Row order is also the order of the legend. Of these 8 rows the 6 with a word reach the bottom
// edge, as Enter, F2, F3, F4, F5, ESC; the arrows and Tab appear in the help only.
constexpr ScreenKey kCard[] = {
    {"Стрелки"_cp, {}, "переход между полями"_cp},
    {"Enter"_cp, "Ввод"_cp, "изменить поле (или набрать значение)"_cp},
    {"F2"_cp, "Пpоводки"_cp, "проводки основного средства"_cp},
    {"F3"_cp, "Пpимечание"_cp, "примечание в редакторе"_cp},
    {"F4"_cp, "Расчитать"_cp, "расчет этого основного средства"_cp},
    {"F5"_cp, "История"_cp, "история карточки по месяцам"_cp},
    {"Tab"_cp, {}, "калькулятор"_cp},
    {"ESC"_cp, "Выход"_cp, "закрыть карточку"_cp},
};

constexpr ScreenKey kPostings[] = {
    {"Стрелки"_cp, {}, "по проводкам и колонкам"_cp},
    {"Enter"_cp, "Ввод"_cp, "изменить (счета - из справочника)"_cp},
    {"INS"_cp, "Создать"_cp, "новая проводка"_cp},
    {"DEL"_cp, "Удалить"_cp, "удалить проводку"_cp},
    {"Tab"_cp, {}, "калькулятор"_cp},
    {"ESC"_cp, "Выход"_cp, "вернуться в карточку"_cp},
};

// The two rows that close the menu refer to keys of the journal, so a change to those keys in
// kJournal has to be carried over here.
constexpr ScreenKey kMenu[] = {
    {"Влево, Вправо"_cp, {}, "соседнее меню"_cp},
    {"Вверх, Вниз"_cp, {}, "выбор строки (Home, End, PgUp, PgDn)"_cp},
    {"Enter"_cp, {}, "выполнить (или первая буква строки)"_cp},
    {"Ins, Del, F4-F9"_cp, {}, "закрыть меню и выполнить, как в ведомости"_cp},
    {"Space, +, -"_cp, {}, "закрыть меню и выполнить, как в ведомости"_cp},
    {"Tab"_cp, {}, "калькулятор"_cp},
    {"Esc"_cp, {}, "назад на один уровень"_cp},
};

// Short words keep this long legend narrow. Laid out with blanks by WriteKeyLegend, the label "
// МЕНЮ:" and its blank take 7 columns, the six entries 49 and the blanks between them 5, 61 in
// all.
constexpr ScreenKey kGlossary[] = {
    {"Стрелки"_cp, {}, "по записям и колонкам"_cp},
    {"INS"_cp, "Созд."_cp, "новая запись"_cp},
    {"Enter"_cp, "Ввод"_cp, "изменить ячейку (или набрать значение)"_cp},
    {"DEL"_cp, "Удал."_cp, "удалить запись"_cp},
    {"F5"_cp, "Печать"_cp, "печать словаря"_cp},
    {"F6"_cp, "Искать"_cp, "поиск значения в колонке"_cp},
    {"Tab"_cp, {}, "калькулятор"_cp},
    {"ESC"_cp, "Выход"_cp, "к списку словарей"_cp},
};

constexpr ScreenKey kComeTable[] = {
    {"Стрелки"_cp, {}, "по строкам и колонкам"_cp},
    {"Enter"_cp, "Ввод"_cp, "изменить (формула - в редакторе)"_cp},
    {"INS"_cp, "Вставить"_cp, "вставить строку"_cp},
    {"DEL"_cp, "Удалить"_cp, "удалить строку"_cp},
    {"F5"_cp, "Печать"_cp, "печать таблицы"_cp},
    {"Tab"_cp, {}, "калькулятор"_cp},
    {"ESC"_cp, "Выход"_cp, "закрыть таблицу"_cp},
};

// The last row says only "the same" and so must stay right after ESC. Ins, F2 and F3 have no
// legend word; their states show as I, W and S on the window's top edge.
constexpr ScreenKey kEditor[] = {
    {"Ins"_cp, {}, "вставка или замена"_cp},
    {"F2"_cp, {}, "перенос слов"_cp},
    {"F3"_cp, {}, "прокрутка"_cp},
    {"F5"_cp, "Печать"_cp, "печать текста"_cp},
    {"F6"_cp, "Импоpт"_cp, "текст из файла (вместо этого)"_cp},
    {"F7"_cp, "Экспоpт"_cp, "текст в файл"_cp},
    {"ESC"_cp, "Выход"_cp, "закрыть, сохранив изменения"_cp},
    {"Alt-X, Ctrl-W"_cp, {}, "то же"_cp},
};

// Four rows have a word: F4, F8, F10 and ESC. They make up the single line of text that
// plain_legend asks for in KeysOf.
constexpr ScreenKey kCalculator[] = {
    {"F4"_cp, "Чистить"_cp, "очистить выражение"_cp},
    {"F8"_cp, "Буфер"_cp, "закрыть и ввести значение в поле"_cp},
    {"F10"_cp, "Считать"_cp, "вычислить выражение"_cp},
    {"Alt-стрелки"_cp, {}, "переместить окно"_cp},
    {"Ins"_cp, {}, "вставка или замена"_cp},
    {"ESC"_cp, "Выход"_cp, "закрыть калькулятор"_cp},
};

constexpr ScreenKey kMonthCheck[] = {
    {"Стрелки"_cp, {}, "по замечаниям"_cp},
    {"Enter"_cp, "Карточка"_cp, "карточка основного средства, затем проверка снова"_cp},
    {"F5"_cp, "Печать"_cp, "печать замечаний"_cp},
    {"ESC"_cp, "Выход"_cp, "закрыть проверку"_cp},
};

constexpr ScreenKey kHistory[] = {
    {"Стрелки"_cp, {}, "по месяцам"_cp},
    {"Enter"_cp, "Проводки"_cp, "проводки месяца"_cp},
    {"F5"_cp, "Печать"_cp, "печать истории"_cp},
    {"ESC"_cp, "Выход"_cp, "вернуться"_cp},
};

// Ends in a blank, so WriteKeyLegend adds none after it; the labels written without one get theirs
// there when the legend is spaced.
constexpr std::string_view kMenuLabel = " М Е Н Ю: "_cp;

}  // namespace

const ScreenKey& HelpKey() { return kHelp; }

// Keeps table order and skips rows without a word, so the result can be empty, as for kJournal and
// kMenu. F1 is not in it. The entries are views of the constant texts above, so they stay valid
// after the vector is gone.
std::vector<KeyLegend> LegendKeys(KeyScreen screen) {
  std::vector<KeyLegend> out;
  for (const ScreenKey& k : KeysOf(screen).keys)
    if (!k.legend.empty()) out.push_back({k.key, k.legend});
  return out;
}

// The entries are built on the first call and live until the program ends, so callers may keep the
// reference. Each holds title, legend label, plain_legend and a view of its table, in that order.
// A new screen needs a table, an entry here and a case in the switch.
const ScreenKeys& KeysOf(KeyScreen screen) {
  static const ScreenKeys kJournalKeys{" В Е Д О М О С Т Ь "_cp, {}, false, kJournal};
  static const ScreenKeys kCardKeys{" К А Р Т О Ч К А "_cp, kMenuLabel, false, kCard};
  static const ScreenKeys kPostingKeys{" П Р О В О Д К И "_cp, kMenuLabel, false, kPostings};
  static const ScreenKeys kMenuKeys{" М Е Н Ю "_cp, {}, false, kMenu};
  static const ScreenKeys kGlossaryKeys{" С Л О В А Р Ь "_cp, " МЕНЮ:"_cp, false, kGlossary};
  static const ScreenKeys kComeKeys{" Т А Б Л И Ц А  Р А С Ч Е Т О В "_cp, "МЕНЮ: "_cp, false,
                                    kComeTable};
  static const ScreenKeys kEditorKeys{" Р Е Д А К Т О Р "_cp, "М Е Н Ю:"_cp, false, kEditor};
  // The one screen with a plain legend, hence true here and no label.
  static const ScreenKeys kCalcKeys{" К А Л Ь К У Л Я Т О Р "_cp, {}, true, kCalculator};
  static const ScreenKeys kCheckKeys{" П Р О В Е Р К А  М Е С Я Ц А "_cp, kMenuLabel, false,
                                     kMonthCheck};
  static const ScreenKeys kHistoryKeys{" И С Т О Р И Я "_cp, kMenuLabel, false, kHistory};
  switch (screen) {
    case KeyScreen::kJournal: return kJournalKeys;
    case KeyScreen::kCard: return kCardKeys;
    case KeyScreen::kPostings: return kPostingKeys;
    case KeyScreen::kMenu: return kMenuKeys;
    case KeyScreen::kGlossary: return kGlossaryKeys;
    case KeyScreen::kComeTable: return kComeKeys;
    case KeyScreen::kEditor: return kEditorKeys;
    case KeyScreen::kCalculator: return kCalcKeys;
    case KeyScreen::kMonthCheck: return kCheckKeys;
    case KeyScreen::kHistory: return kHistoryKeys;
  }
  // Reached only by a value that has no case above; it gets the journal's keys, so the function
  // returns a valid reference for it too.
  return kJournalKeys;
}

}  // namespace velt
