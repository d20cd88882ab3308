#include "cards/card_form.h"
#include "core/journal_keys.h"
#include "runtime/console/key_codes.h"
#include "ui/common/area_roles.h"

namespace velt {

void RegisterCardFunctions(FunctionTable& t) {
  t.Register("NEWVELT", [](Context& ctx, Args) { return Value::Bool(NEWVELT(ctx)); });
  t.Register("INPVELT", [](Context& ctx, Args) {
    INPVELT(ctx);
    return Value();
  });
  t.Register("DRAWINP", [](Context& ctx, Args) {
    DRAWINP(ctx);
    return Value();
  });
}

void InstallCardJournalKeys(Context& ctx) {
  AddJournalKey(ctx, key::kIns, [](Context& c) {
    if (NEWVELT(c)) INPVELT(c);
  });
  AddJournalKey(ctx, key::kEnter, [](Context& c) {
    // The blank record past the end is no asset: edits there would be lost.
    if (c.areas().area(area::kAssets).Eof()) return;
    INPVELT(c);
  });
}

}  // namespace velt
