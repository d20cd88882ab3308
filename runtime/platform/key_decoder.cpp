/*
 * Turns a buffer of terminal bytes into keys and mouse reports. Feed appends to the buffer; Next
 * takes one unit at a time off its front, sending what begins with Esc to MatchEsc and reading the
 * rest as UTF-8 characters. A match tells how many bytes to remove and which input they make, if
 * any; without an input the loop goes on to the next bytes. When more bytes are needed nothing is
 * removed, so the same bytes are tried again on the next call, with more data or with the wait
 * over.
 */
#include "runtime/platform/key_decoder.h"

#include <algorithm>

#include "runtime/platform/terminal_keys.h"

namespace velt {
namespace {

constexpr char kEscChar = '\x1b';
// A sequence longer than this without its final byte is no key: dropped.
constexpr std::size_t kLongestSequence = 40;

TerminalInput Key(int code) {
  TerminalInput in;
  in.key = code;
  return in;
}

std::optional<TerminalInput> KeyOf(std::optional<int> code) {
  if (!code) return std::nullopt;
  return Key(*code);
}

// The length of the UTF-8 character that starts with `lead`; 0 when the
// byte cannot start one.
std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms, and bytes from 0xF5 on would lie past U+10FFFF,
  // so neither counts as a lead.
  if (lead >= 0xC2 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF5) return 4;
  return 0;
}

// The code point of a whole UTF-8 character; nothing when it is malformed.
std::optional<char32_t> Utf8Point(std::string_view s) {
  unsigned char lead = static_cast<unsigned char>(s[0]);
  if (s.size() == 1) return lead;
  // The mask keeps the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. For D0 90 the lead gives 0x10, and shifting by 6 and adding 0x10 gives U+0410.
  char32_t cp = lead & (0x7F >> s.size());
  for (std::size_t i = 1; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (c & 0x3F);
  }
  return cp;
}

// Numbers of a parameter text "1;5" (an empty one is 0).
std::vector<int> Params(std::string_view p) {
  // Starts with one zero, so p[0] and back() exist even for an empty text; "1;5" gives {1, 5} and
  // ";5" gives {0, 5}.
  std::vector<int> out(1, 0);
  for (char c : p) {
    if (c == ';' || c == ':') {
      out.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing the int.
      out.back() = std::min(out.back() * 10 + (c - '0'), 100000);
    }
  }
  return out;
}

// The modifier bits of an xterm modifier parameter (2 Shift ... 8).
int ModsOf(int param) { return param > 1 ? (param - 1) & 0x0F : 0; }

std::optional<NamedKey> LetterKey(char f) {
  switch (f) {
    case 'A':
      return NamedKey::kUp;
    case 'B':
      return NamedKey::kDown;
    case 'C':
      return NamedKey::kRight;
    case 'D':
      return NamedKey::kLeft;
    case 'H':
      return NamedKey::kHome;
    case 'F':
      return NamedKey::kEnd;
    default:
      return std::nullopt;
  }
}

// ESC [ n ~ and the rxvt finals $ ^ @ with it: the key of n.
std::optional<int> TildeKey(int n, int mods) {
  switch (n) {
    case 1:
    case 7:
      return NamedKeyCode(NamedKey::kHome, mods);
    case 2:
      return NamedKeyCode(NamedKey::kIns, mods);
    case 3:
      return NamedKeyCode(NamedKey::kDel, mods);
    case 4:
    case 8:
      return NamedKeyCode(NamedKey::kEnd, mods);
    case 5:
      return NamedKeyCode(NamedKey::kPgUp, mods);
    case 6:
      return NamedKeyCode(NamedKey::kPgDn, mods);
    default:
      break;
  }
  // F1-F5 11..15, F6-F10 17..21, F11 F12 23 24; rxvt and PuTTY send
  // Shift-F3..F10 as the VT220's F13..F20 (25 26 28 29 31..34).
  static constexpr int kF[][2] = {{11, 1}, {12, 2}, {13, 3}, {14, 4},  {15, 5},  {17, 6},
                                  {18, 7}, {19, 8}, {20, 9}, {21, 10}, {23, 11}, {24, 12}};
  // The codes skip 16 and 22, so a table is used rather than a subtraction.
  for (const auto& [code, f] : kF)
    if (code == n) return FunctionKeyCode(f, mods);
  static constexpr int kShiftF[][2] = {{25, 3}, {26, 4}, {28, 5}, {29, 6},
                                       {31, 7}, {32, 8}, {33, 9}, {34, 10}};
  for (const auto& [code, f] : kShiftF)
    if (code == n) return FunctionKeyCode(f, mods | kModShift);
  return std::nullopt;
}

// A typed character with modifiers (xterm's CSI 27;m;c~ and CSI c;m u).
std::optional<int> ModifiedChar(int ch, int mods) {
  if (ch <= 0) return std::nullopt;
  // Alt is tested first, so a character with both Alt and Ctrl gets its Alt code.
  if (mods & (kModAlt | kModMeta)) return AltKeyCode(static_cast<char32_t>(ch));
  // Keeps the low five bits, as a terminal does for Ctrl: 'c' is 0x63 and gives 3.
  if ((mods & kModCtrl) && ((ch >= 'a' && ch <= 'z') || (ch >= '@' && ch <= '_'))) return ch & 0x1F;
  return CharKeyCode(static_cast<char32_t>(ch));
}

// A whole CSI sequence: parameters, intermediates, final byte.
std::optional<int> CsiKey(std::string_view params, std::string_view inter, char final) {
  // A parameter text that starts with one of < = > ? marks a private sequence, which is no key
  // here.
  if (!inter.empty() || (!params.empty() && params[0] >= '<')) return std::nullopt;
  std::vector<int> p = Params(params);
  const int mods = p.size() > 1 ? ModsOf(p[1]) : 0;
  switch (final) {
    case '~': {
      // Here the character is the third number and the modifier the second: ESC [27;5;99~ is 'c'
      // with modifier parameter 5, which comes out as 3.
      if (p[0] == 27 && p.size() > 2) return ModifiedChar(p[2], ModsOf(p[1]));
      return TildeKey(p[0], mods);
    }
    case '$':
      return TildeKey(p[0], kModShift);
    case '^':
      return TildeKey(p[0], kModCtrl);
    case '@':
      return TildeKey(p[0], kModCtrl | kModShift);
    case 'u':
      return ModifiedChar(p[0], mods);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKeyCode(final - 'P' + 1, mods);
    case 'Z':
      return 256 + 15;  // Shift-Tab
    case 'a':
    case 'b':
    case 'c':
    case 'd':  // rxvt: Shift and the arrows
      // The four letters map to A..D, which LetterKey knows, so the result can be dereferenced.
      return NamedKeyCode(*LetterKey(static_cast<char>(final - 'a' + 'A')), kModShift);
    default:
      break;
  }
  if (std::optional<NamedKey> k = LetterKey(final)) return NamedKeyCode(*k, mods);
  return std::nullopt;
}

// A whole SS3 sequence (ESC O, optional modifier digits, final byte).
std::optional<int> Ss3Key(std::string_view params, char final) {
  std::vector<int> p = Params(params);
  // The modifier is the last number, whether it stands alone or after another: ESC O 5 A and ESC O
  // 1;5 A both give 5 here.
  const int mods = ModsOf(p.back());
  if (std::optional<NamedKey> k = LetterKey(final)) return NamedKeyCode(*k, mods);
  if (final >= 'P' && final <= 'S') return FunctionKeyCode(final - 'P' + 1, mods);
  if (final >= 'a' && final <= 'd')  // rxvt: Ctrl and the arrows
    return NamedKeyCode(*LetterKey(static_cast<char>(final - 'a' + 'A')), kModCtrl);
  if (final == 'M') return 13;  // keypad Enter
  // The keypad in application mode: * + , - . / and the digits.
  if (final >= 'j' && final <= 'y') return static_cast<int>("*+,-./0123456789"[final - 'j']);
  if (final == 'X') return '=';
  return std::nullopt;
}

// These three ranges do not overlap, so MatchEsc can scan parameters, then intermediates, then one
// final byte without going back.
bool IsParam(char c) { return c >= 0x30 && c <= 0x3F; }
bool IsInter(char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char c) { return c >= 0x40 && c <= 0x7E; }

TerminalInput MouseInput(int code, int x, int y, bool release) {
  TerminalInput in;
  in.kind = TerminalInput::Kind::kMouse;
  in.motion = (code & 32) != 0;
  // The low two bits are the button, and 3 means none: code 35 is motion (32) with no button (3),
  // so it is not a press. The modifier bits 4, 8 and 16 are ignored.
  int b = code & 3;
  if (code & 64) b = 64 + (code & 1);  // the wheel
  in.button = b;
  in.press = !release && !in.motion && b != 3;
  in.x = x;
  in.y = y;
  return in;
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<std::pair<std::string, int>> described) {
  // Next looks up described sequences only at an Esc, so others could not match. A lone Esc is
  // left out because it would match the start of every sequence.
  for (auto& d : described)
    if (d.first.size() > 1 && d.first[0] == kEscChar) described_.push_back(std::move(d));
}

void KeyDecoder::Feed(std::string_view bytes) { buf_.append(bytes); }

// Finds the longest described sequence at the start of the bytes; length 0 means none. If the
// bytes could still grow into a longer one, even a full match is held until the wait is over.
KeyDecoder::Match KeyDecoder::MatchDescribed(std::string_view s, bool waited) const {
  Match m;
  m.state = Match::kDone;
  bool longer = false;
  for (const auto& [seq, code] : described_) {
    if (s.substr(0, seq.size()) == seq) {
      if (seq.size() > m.length) {
        m.length = seq.size();
        m.input = Key(code);
      }
    } else if (seq.size() > s.size() && seq.substr(0, s.size()) == s) {
      longer = true;
    }
  }
  if (longer && !waited) return Match{Match::kNeedMore, 0, std::nullopt};
  return m;
}

// Expects `s` to begin with Esc. Described sequences are tried first, then the special forms, and
// the general grammar of parameters and final byte last, because it would split some special forms
// in the wrong place.
KeyDecoder::Match KeyDecoder::MatchEsc(std::string_view s, bool waited) const {
  const Match more{Match::kNeedMore, 0, std::nullopt};
  // A sequence cut off: taken whole once nothing more comes.
  const Match cut{Match::kDone, s.size(), std::nullopt};
  auto done = [](std::size_t n, std::optional<TerminalInput> in) {
    return Match{Match::kDone, n, std::move(in)};
  };
  Match d = MatchDescribed(s, waited);
  if (d.state == Match::kNeedMore) return d;
  if (d.length > 0) return d;

  if (s.size() == 1) return waited ? done(1, Key(27)) : more;
  const char intro = s[1];
  if (intro == '[' || intro == 'O') {
    if (s.size() == 2) {
      // Alt-[ has no code; Alt-O does.
      if (!waited) return more;
      return intro == 'O' ? done(2, KeyOf(AltKeyCode(U'O'))) : done(2, std::nullopt);
    }
    // Tested before the general scan, where the second '[' would count as the final byte and leave
    // the letter behind as typed text.
    if (intro == '[' && s[2] == '[') {  // the Linux console's F1-F5
      if (s.size() < 4) return waited ? cut : more;
      char f = s[3];
      return done(4, f >= 'A' && f <= 'E' ? KeyOf(FunctionKeyCode(f - 'A' + 1, 0)) : std::nullopt);
    }
    if (intro == '[' && s[2] == 'M') {  // a mouse report: three bytes follow
      if (s.size() < 6) return waited ? cut : more;
      // Each byte is sent with 32 added, and the cells count from 1, so 33 comes off x and y. This
      // form reports a release as button 3, without saying which button it was.
      int code = static_cast<unsigned char>(s[3]) - 32;
      return done(6, MouseInput(code, static_cast<unsigned char>(s[4]) - 33,
                                static_cast<unsigned char>(s[5]) - 33, (code & 3) == 3));
    }
    std::size_t i = 2;
    while (i < s.size() && IsParam(s[i])) ++i;
    const std::size_t params_end = i;
    // '$' lies in the range of intermediates, so after a parameter it has to be recognised as a
    // final byte here: ESC [3$ is Shift-Del.
    const bool rxvt_final = intro == '[' && i < s.size() && s[i] == '$' && i > 2;
    if (!rxvt_final)
      while (i < s.size() && IsInter(s[i])) ++i;
    if (i >= s.size()) {
      // Applies even before the wait is over, so an endless sequence cannot hold the input back.
      if (s.size() > kLongestSequence) return cut;
      return waited ? cut : more;
    }
    const char final = s[i];
    // Takes only the bytes before the foreign one, which stays in the buffer: in ESC [1 followed
    // by Esc, the second Esc starts a sequence of its own.
    if (!rxvt_final && !IsFinal(final)) return done(i, std::nullopt);  // broken off by another byte
    const std::string_view params = s.substr(2, params_end - 2);
    if (intro == '[' && params.substr(0, 1) == "<" && (final == 'M' || final == 'm')) {
      std::vector<int> p = Params(params.substr(1));
      if (p.size() < 3) return done(i + 1, std::nullopt);
      // The cells are sent from 1: ESC [<0;5;3M is the left button pressed at x 4, y 2, and a
      // final 'm' would be its release.
      return done(i + 1, MouseInput(p[0], p[1] - 1, p[2] - 1, final == 'm'));
    }
    std::optional<int> code = intro == '['
                                  ? CsiKey(params, s.substr(params_end, i - params_end), final)
                                  : Ss3Key(params, final);
    return done(i + 1, KeyOf(code));
  }
  if (intro == kEscChar) {
    // rxvt sends Alt with a key as Esc before the key's sequence.
    if (s.size() == 2) return waited ? done(1, Key(27)) : more;
    // Only the first Esc is taken. Esc Esc x thus gives Esc, and then Alt-x from the bytes that
    // remain.
    if (s[2] != '[' && s[2] != 'O') return done(1, Key(27));
    // The inner text starts with Esc and '[' or 'O', so it cannot come back to this branch and the
    // recursion is one level deep.
    Match inner = MatchEsc(s.substr(1), waited);
    if (inner.state == Match::kNeedMore) return inner;
    if (inner.input && inner.input->kind == TerminalInput::Kind::kKey) {
      static constexpr std::pair<int, NamedKey> kPlain[] = {
          {5, NamedKey::kUp},   {24, NamedKey::kDown}, {19, NamedKey::kLeft}, {4, NamedKey::kRight},
          {1, NamedKey::kHome}, {6, NamedKey::kEnd},   {18, NamedKey::kPgUp}, {3, NamedKey::kPgDn},
          {22, NamedKey::kIns}, {7, NamedKey::kDel}};
      // The sequence was decoded without the Alt, so plain codes are exchanged for their Alt codes
      // here. A key found in neither table, and a mouse report, pass through unchanged.
      for (const auto& [code, key] : kPlain)
        if (inner.input->key == code) inner.input->key = *NamedKeyCode(key, kModAlt);
      for (int f = 1; f <= 12; ++f)
        if (inner.input->key == *FunctionKeyCode(f, 0))
          inner.input->key = *FunctionKeyCode(f, kModAlt);
    }
    // One more byte for the outer Esc.
    return done(inner.length + 1, inner.input);
  }
  // Esc and a character: Alt with it.
  std::size_t n = Utf8Length(static_cast<unsigned char>(intro));
  // The byte after Esc cannot start a character, so both go.
  if (n == 0) return done(2, std::nullopt);
  if (s.size() < 1 + n) return waited ? cut : more;
  std::optional<char32_t> cp = Utf8Point(s.substr(1, n));
  return done(1 + n, cp ? KeyOf(AltKeyCode(*cp)) : std::nullopt);
}

std::optional<TerminalInput> KeyDecoder::Next(bool waited) {
  while (!buf_.empty()) {
    const std::string_view s = buf_;
    Match m;
    if (s[0] == kEscChar) {
      m = MatchEsc(s, waited);
      if (m.state == Match::kNeedMore) return std::nullopt;
    } else {
      std::size_t n = Utf8Length(static_cast<unsigned char>(s[0]));
      if (n == 0) {
        m.length = 1;
      } else if (s.size() < n) {
        if (!waited) return std::nullopt;
        // The rest of the character did not come within the wait, so the piece is dropped.
        m.length = s.size();
      } else {
        m.length = n;
        std::optional<char32_t> cp = Utf8Point(s.substr(0, n));
        if (!cp)
          m.length = 1;  // a broken character: its first byte goes
        else
          m.input = KeyOf(CharKeyCode(*cp));
      }
    }
    // `s` is a view of the buffer and is not used after this. At least one byte goes each time, so
    // the loop ends.
    buf_.erase(0, std::max<std::size_t>(m.length, 1));
    // Code 0 (Ctrl-Space, Ctrl-@) would read as no key at all.
    if (m.input && (m.input->kind == TerminalInput::Kind::kMouse || m.input->key != 0))
      return m.input;
  }
  return std::nullopt;
}

}  // namespace velt
