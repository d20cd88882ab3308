// The bytes a terminal sends for its keys and mouse, turned into the
// program's key codes. Pure: bytes go in, inputs come out, so every form is
// tested without a terminal.
//
// The sequences of the terminal description come first; then the forms the
// common terminals send whatever TERM says: xterm (CSI and SS3 with the
// modifier parameter), VT220 and PuTTY (ESC [11~ .. ESC [14~ for F1-F4,
// ESC [1~ / ESC [4~ for Home and End), rxvt (ESC [7~ / ESC [8~, the $ ^ @
// finals, Esc before a sequence for Alt) and the Linux console (ESC [[A ..
// ESC [[E for F1-F5). A sequence that is complete but names no key of the
// program is dropped whole: it never becomes an Esc, nor its tail typed
// text. A lone Esc is Esc once the caller has waited for more in vain.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velt {

struct TerminalInput {
  enum class Kind { kKey, kMouse } kind = Kind::kKey;
  int key = 0;
  // A mouse report: the button (0 left, 1 middle, 2 right, 3 none, 64 wheel
  // up, 65 wheel down), pressed or released, motion, and the cell (0-based).
  int button = 0;
  bool press = false, motion = false;
  int x = 0, y = 0;
  friend bool operator==(const TerminalInput&, const TerminalInput&) = default;
};

class KeyDecoder {
 public:
  // `described`: the key sequences of the terminal description with their
  // key codes; they win over the built-in forms.
  explicit KeyDecoder(std::vector<std::pair<std::string, int>> described = {});

  void Feed(std::string_view bytes);
  // The next input of the bytes fed, or nothing when none is complete. With
  // `waited` false, bytes that may be the start of a longer sequence stay
  // held; with `waited` true (nothing more came in the Esc wait) they are
  // settled: Esc alone is Esc, Esc and a character Alt with it, a cut-off
  // sequence is dropped.
  std::optional<TerminalInput> Next(bool waited);
  // Bytes held back for more.
  bool holding() const { return !buf_.empty(); }

 private:
  struct Match {
    enum { kNeedMore, kDone } state = kDone;
    std::size_t length = 0;              // bytes the sequence takes
    std::optional<TerminalInput> input;  // nothing: dropped
  };
  Match MatchEsc(std::string_view s, bool waited) const;
  Match MatchDescribed(std::string_view s, bool waited) const;

  std::string buf_;
  std::vector<std::pair<std::string, int>> described_;
};

}  // namespace velt
