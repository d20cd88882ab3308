// velt: the fixed-asset register in the terminal. Started in its working
// directory with at most one word ("/A" rebuild the indexes, "/C" colour,
// "/M" monochrome; -a, -c, -m are accepted as well), or --help / --version.
#include <clocale>
#include <iostream>
#include <memory>
#include <string>

#include "app/register_all.h"
#include "core/config.h"
#include "core/start_up.h"
#include "formula/formula_engine.h"
#include "runtime/expr/context.h"
#include "runtime/expr/eval_error.h"
#include "runtime/platform/cp866.h"
#include "runtime/platform/file_system.h"
#include "runtime/platform/memory_policy.h"
#include "runtime/platform/program_version.h"
#include "runtime/platform/terminal_backend.h"
#include "runtime/platform/termination.h"

namespace {

// The command-line word as the program reads it: CP866, "-" spelled "/".
std::string CommandWord(int argc, char** argv) {
  if (argc < 2) return {};
  std::string word = velt::Utf8ToCp866(argv[1]);
  if (!word.empty() && word[0] == '-')
    for (char& c : word)
      if (c == '-') c = '/';
  return word;
}

void Usage() {
  std::cout << "Использование: velt [/A | /C | /M]\n"
               "  Учет основных средств. Запускается в рабочем каталоге (config.vlt, файлы\n"
               "  структур, шаблоны печати); данные месяца - в каталоге ГГГГ.ММ под ним.\n"
               "  /A  перестроить все индексы при запуске\n"
               "  /C  цветной экран, /M  монохромный (можно -a, -c, -m)\n"
               "  --help, --version  эта справка / версия\n"
               "  Новый рабочий каталог создает velt_install КАТАЛОГ [--period ГГГГ.ММ].\n"
               "\n"
               "Usage: velt [/A | /C | /M]\n"
               "  The fixed-asset register. Started in its working directory (config.vlt,\n"
               "  structure files, print templates); each month's data in YYYY.MM below it.\n"
               "  /A  rebuild every index at start\n"
               "  /C  colour screen, /M  monochrome (-a, -c, -m as well)\n"
               "  --help, --version  this help / the version\n"
               "  A new working directory is written by velt_install DIR [--period YYYY.MM].\n";
}

int NoInstallation(const std::string& dir) {
  using velt::operator""_cp;
  std::cerr << "velt: " << dir << ": "
            << velt::Cp866ToUtf8("в каталоге нет config.vlt, это не рабочий каталог программы."_cp)
            << "\nvelt: " << dir
            << ": no config.vlt here: this is not a working directory of velt.\n"
            << "  Create the standard installation and start there:\n"
            << "    velt_install DIR                  (then: cd DIR && velt)\n"
            << "    make run                          (in the source tree: creates demo/)\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2) {
    const std::string a = argv[1];
    if (a == "--help" || a == "-h" || a == "/?") {
      Usage();
      return 0;
    }
    if (a == "--version") {
      std::cout << "velt " << velt::kProgramVersion << "\n";
      return 0;
    }
  }
  velt::SetMemoryPolicy();
  std::setlocale(LC_ALL, "");
  const std::string dir = velt::fs::CurrentDir();
  if (!velt::fs::ResolveCaseInsensitive(velt::fs::JoinPath(dir, "config.vlt")))
    return NoInstallation(dir);

  std::string why;
  std::unique_ptr<velt::TerminalBackend> terminal =
      velt::TerminalBackend::Open(stdout, stdin, nullptr, &why);
  if (!terminal) {
    std::cerr << (why.empty() ? "velt: the terminal cannot be opened (is TERM set?)\n" : why);
    return 1;
  }
  // Esc on the "window too small" message leaves the program; the tables
  // are closed on the way out as for any end.
  terminal->set_on_leave([] { throw velt::ProgramExit{0}; });

  // Closing the terminal or a SIGTERM ends the program as "Завершить" does.
  velt::InstallTerminationHandlers();
  int code = 0;
  std::string message;
  {
    velt::Context ctx(std::move(terminal));
    velt::FormulaEngine engine(ctx);
    velt::RegisterAll(ctx, engine);
    try {
      try {
        velt::VELT_B(ctx, velt::Value::Char(CommandWord(argc, argv)));
      } catch (const velt::EvalError& e) {
        // A fault outside every protected call still goes to the handler,
        // which ends the program.
        ctx.RaiseError(e.info());
        code = 1;
      }
    } catch (const velt::ProgramExit& e) {
      code = e.code;
    } catch (const velt::TerminationSignal& t) {
      code = 128 + t.signo;
    }
    ctx.areas().CloseAll();
    ctx.console().backend().Shutdown();
    message = ctx.State<velt::StartupMessage>().text;
  }
  if (!message.empty()) std::cerr << velt::Cp866ToUtf8(message);
  return code;
}
