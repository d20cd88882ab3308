/*
 * Binds console keys to handlers that leave a command for the journal and feed the keyboard
 * buffer, so the waiting menu closes by reading ordinary keys rather than by a call from the
 * handler. MenuHotKeys pairs each binding with its clearing, and the same tables drive both, so a
 * key added to a table is bound and cleared alike.
 */
#include "ui/menu/menu_keys.h"

#include "runtime/console/key_codes.h"

namespace velt {
namespace {

using Handler = void (*)(Context&);

struct HotKey {
  int key;
  Handler handler;
};

// The journal keys that stay live at both menu levels.
constexpr HotKey kCommandKeys[] = {
    {key::kDel, &DELKEY},     {key::kIns, &INSKEY}, {key::kF4, &F4KEY}, {key::kF5, &F5KEY},
    {key::kF6, &F6KEY},       {key::kF7, &F7KEY},   {key::kF8, &F8KEY}, {key::kF9, &F9KEY},
    {key::kSpace, &SPACEKEY}, {'+', &PLUSKEY},      {'-', &MINUSKEY},
};
// At the bar Left and Right move the bar itself.
constexpr HotKey kBoxKeys[] = {{key::kLeft, &LEFTKEYMEN}, {key::kRight, &RIGHTKEYME}};

void Bind(Context& ctx, const HotKey& h) {
  // The lambda holds its own copy of the function pointer but only a reference to the context, so
  // the context must outlive the binding.
  Handler handler = h.handler;
  ctx.console().SetKey(h.key, [&ctx, handler](int) { handler(ctx); });
}

void BindCommands(Context& ctx) {
  for (const HotKey& h : kCommandKeys) Bind(ctx, h);
}

void UnbindCommands(Context& ctx) {
  for (const HotKey& h : kCommandKeys) ctx.console().ClearKey(h.key);
}

}  // namespace

void HotKeyCommand(Context& ctx, int key_code) {
  ctx.vars().Assign("LAST_USER", Value::Int(key_code));
  ctx.vars().Assign("RETR_USER", Value::Bool(true));
  const Value* level = ctx.vars().Find("LEVEL");
  // Without a numeric LEVEL the depth is 0 and no Esc is sent. F4 in a box stores -3 and sends
  // two, one for the box and one for the bar.
  int depth = level != nullptr && level->is_num() ? static_cast<int>(level->num()) : 0;
  if (depth == 1) ctx.console().Stuff({key::kEsc});
  if (depth == 2) ctx.console().Stuff({key::kEsc, key::kEsc});
}

void DELKEY(Context& ctx) { HotKeyCommand(ctx, key::kDel); }
void INSKEY(Context& ctx) { HotKeyCommand(ctx, key::kIns); }
void F4KEY(Context& ctx) { HotKeyCommand(ctx, key::kF4); }
void F5KEY(Context& ctx) { HotKeyCommand(ctx, key::kF5); }
void F6KEY(Context& ctx) { HotKeyCommand(ctx, key::kF6); }
void F7KEY(Context& ctx) { HotKeyCommand(ctx, key::kF7); }
void F8KEY(Context& ctx) { HotKeyCommand(ctx, key::kF8); }
void F9KEY(Context& ctx) { HotKeyCommand(ctx, key::kF9); }
void SPACEKEY(Context& ctx) { HotKeyCommand(ctx, key::kSpace); }
void PLUSKEY(Context& ctx) { HotKeyCommand(ctx, '+'); }
void MINUSKEY(Context& ctx) { HotKeyCommand(ctx, '-'); }

// The order matters: the box reads Esc, then the bar reads Left and Enter. No command is recorded,
// since the menu stays open.
void LEFTKEYMEN(Context& ctx) { ctx.console().Stuff({key::kEsc, key::kLeft, key::kEnter}); }
void RIGHTKEYME(Context& ctx) { ctx.console().Stuff({key::kEsc, key::kRight, key::kEnter}); }

void ONKEYMENUP(Context& ctx) { BindCommands(ctx); }
void OFKEYMENUP(Context& ctx) { UnbindCommands(ctx); }

void ONKEYMENUD(Context& ctx) {
  BindCommands(ctx);
  for (const HotKey& h : kBoxKeys) Bind(ctx, h);
}

void OFKEYMENUD(Context& ctx) {
  UnbindCommands(ctx);
  for (const HotKey& h : kBoxKeys) ctx.console().ClearKey(h.key);
}

// The destructor has to clear the same set that is bound here, so the kind of menu is kept in
// box_.
MenuHotKeys::MenuHotKeys(Context& ctx, bool box) : ctx_(ctx), box_(box) {
  if (box_)
    ONKEYMENUD(ctx_);
  else
    ONKEYMENUP(ctx_);
}

MenuHotKeys::~MenuHotKeys() {
  if (box_)
    OFKEYMENUD(ctx_);
  else
    OFKEYMENUP(ctx_);
}

}  // namespace velt
