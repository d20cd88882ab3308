// A small program of the console for the end-to-end check in a real terminal:
// a framed screen with Russian text, box characters, the mark glyph and
// colours, a key echo, two light-bar menus and an alert. Run as
//   console_demo                 in the terminal
//   console_demo --headless K,K  the same with scripted key codes; prints the
//                                final screen (25 text lines, then 25 lines of
//                                attribute bytes in hex)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "runtime/console/console.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/headless_backend.h"
#include "runtime/platform/terminal_backend.h"

namespace velt {
namespace {

void Run(Console& con) {
  con.SetMenuWrap(true);
  con.SetMessageRow(24, true);
  con.SetCursor(0);
  con.SetColor("w+/b,n/w,,,n/w");
  con.Clear();
  con.DrawBox(0, 0, 23, 79, "╔═╗║╝═╚║ "_cp);
  std::string old = con.SetColor("n/w");
  con.Write(0, 33, " Д Е М О "_cp);
  con.SetColor(old);
  con.Write(2, 2, "\x10 Отмечено: ЯHВАРЬ, Ёлка, ёж"_cp);
  con.Write(3, 2, "┌─┬─┐ ░▒▓█ ▀▄ ■ √ №"_cp);
  for (int fg = 0; fg < 16; ++fg) con.WriteAttr(4, 2 + fg * 3, " * ", static_cast<uint8_t>(fg));
  for (int bg = 0; bg < 8; ++bg)
    con.WriteAttr(5, 2 + bg * 3, "bg ", static_cast<uint8_t>((bg << 4) | 0x0F));
  con.WriteAttr(5, 30, "blink", 0x8E);
  con.SetAttrRect(6, 4, 6, 20, 0x07);  // a shadow strip

  // Key echo until Enter.
  con.Write(7, 2, "Клавиши:"_cp);
  std::string echo;
  for (;;) {
    int k = con.InKey(0);
    if (k == key::kEnter) break;
    echo += std::to_string(k) + " ";
    con.Write(7, 11, echo);
  }

  std::vector<MenuItem> items = {
      {10, 4, std::string(" Журнал "_cp), std::string("Просмотр журнала"_cp)},
      {11, 4, std::string(" Печать "_cp), std::string("Отчеты"_cp)},
      {12, 4, std::string(" Выход "_cp), std::string("Конец работы"_cp)}};
  con.SetColor("w+/bg+,gr+/n,,,gr+/bg+");
  con.DrawBox(9, 2, 13, 14, "█▀███▄██ "_cp);
  int first = con.Menu(items, 1);
  int second = con.Menu(items, first);
  con.SetColor("w+/b,n/w,,,n/w");
  int alert = con.Alert("Конец демонстрации;Выберите ответ"_cp,
                        {std::string("Да"_cp), std::string("Нет"_cp)});
  con.Write(15, 2,
            "Выбрано: " + std::to_string(first) + " " + std::to_string(second) + " " +
                std::to_string(alert));
  con.Write(16, 2, "Готово"_cp);
  con.InKey(0);  // the final screen stays until a key
}

int Main(int argc, char** argv) {
  DateSettings dates;
  if (argc >= 3 && std::string(argv[1]) == "--headless") {
    auto backend = std::make_unique<HeadlessBackend>();
    HeadlessBackend* screen = backend.get();
    std::stringstream ss(argv[2]);
    for (std::string k; std::getline(ss, k, ',');) screen->PushKey(std::atoi(k.c_str()));
    screen->PushCheckpoint([screen] {
      // The final screen, as the last key wait showed it.
      for (int r = 0; r < kScreenRows; ++r) std::printf("%s\n", screen->RowUtf8(r).c_str());
      for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) std::printf("%02X", screen->AttrAt(r, c));
        std::printf("\n");
      }
    });
    screen->PushKey(key::kEnter);
    Console con(std::move(backend), &dates);
    Run(con);
    return 0;
  }
  std::unique_ptr<TerminalBackend> term = TerminalBackend::Open();
  if (!term) {
    std::fprintf(stderr, "console_demo: no terminal\n");
    return 1;
  }
  Console con(std::move(term), &dates);
  Run(con);
  con.backend().Shutdown();
  return 0;
}

}  // namespace
}  // namespace velt

int main(int argc, char** argv) { return velt::Main(argc, argv); }
