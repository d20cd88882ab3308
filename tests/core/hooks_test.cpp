// Where other subsystems join the start-up and the shut-down (typed slots
// filled by RegisterAll), and the mouse switched on and off.
#include "core/journal_keys.h"
#include "core/mouse.h"
#include "core/period.h"
#include "core/start_up.h"
#include "ui/hooks/feature_hooks.h"
#include "core_fixture.h"
#include "runtime/console/key_codes.h"

namespace velt {
namespace {

TEST_F(CoreTest, SubsystemStepsRunAtTheirPlace) {
  Install();
  Copy c;
  std::vector<std::string> calls;
  // INITFORMUL and INITCALC are direct calls: their state is there by the
  // time the frame is first drawn.
  FeatureHooks& h = Hooks(*c.ctx);
  h.init_filter = [&calls](Context& ctx) {
    if (calls.empty() && ctx.vars().Find("MAXSTACK") && ctx.vars().Find("TOKENERROR") &&
        ctx.console().HasKey(key::kTab))
      calls.push_back("INITFORMUL, INITCALC");
    calls.push_back(std::string("INITFILTER") +
                    (ctx.console().At(0, 0).ch == 0xDB ? " after the frame" : " before the frame"));
  };
  h.mark_recall = [&calls](Context& ctx) {
    calls.push_back(std::string("MARKRECALL") +
                    (ctx.areas().area(1).used() ? " assets open" : " assets closed"));
  };
  // A restarted browse (RETR 0) does not redraw the frame; REDRAW does.
  AddJournalKey(*c.ctx, 'r', [](Context& ctx) {
    ctx.vars().Assign("REDRAW", Value::Bool(true));
    ctx.vars().Assign("RETR", Value::Int(0));
  });
  AddJournalKey(*c.ctx, 'n', [](Context& ctx) { ctx.vars().Assign("RETR", Value::Int(0)); });
  c.ThenKeys({'n', 'r', key::kEsc, key::kEnter});
  VELT_B(*c.ctx, Value::Char(""));
  EXPECT_EQ(calls,
            (std::vector<std::string>{"INITFORMUL, INITCALC", "INITFILTER after the frame",
                                      "INITFILTER after the frame", "MARKRECALL assets open"}));
  // The calculator's start-up is a direct call: Tab is bound once VELT_B ran.
  EXPECT_TRUE(c.ctx->console().HasKey(key::kTab));
}

// Every slot start-up, the journal and the card call is filled by the
// registration the program runs; one left empty is noted, never silent.
TEST(StartUpLinks, RegisterAllFillsTheSlotsAndAnEmptyOneIsNoted) {
  Context ctx(std::make_unique<HeadlessBackend>());
  FormulaEngine engine(ctx);
  RegisterAll(ctx, engine);
  const FeatureHooks& h = Hooks(ctx);
  EXPECT_TRUE(h.mark_recall);
  EXPECT_TRUE(h.init_filter);
  EXPECT_TRUE(h.raschet);

  Hooks(ctx).mark_recall = nullptr;
  CLOSEDBF(ctx);
  EXPECT_EQ(MissingSteps(ctx), std::vector<std::string>{"MARKRECALL"});
  MissingSteps(ctx).clear();  // noted on purpose here
}

TEST(Mouse, EventsBecomeKeysOnlyWhileOpen) {
  for (bool has_mouse : {true, false}) {
    auto b = std::make_unique<HeadlessBackend>();
    HeadlessBackend* screen = b.get();
    screen->set_mouse(has_mouse);
    Context ctx(std::move(b));
    MouseEvent left;
    left.left = true;
    MouseEvent motion;
    motion.dx_mickeys = -3;  // one Left at once: floor(-3 / 8) = -1
    OPENMOUSE(ctx);
    screen->PushMouse(left);
    screen->PushMouse(motion);
    screen->PushKey('a');
    if (has_mouse) {
      EXPECT_EQ(ctx.console().InKey(0), key::kEnter);
      EXPECT_EQ(ctx.console().InKey(0), key::kLeft);
    }
    EXPECT_EQ(ctx.console().InKey(0), 'a') << has_mouse;
    CLOSEMOUSE(ctx);
    screen->PushMouse(left);
    screen->PushKey('b');
    EXPECT_EQ(ctx.console().InKey(0), 'b');
  }
}

TEST(CoreFunctions, EveryPublicFunctionIsRegisteredByName) {
  Context ctx(std::make_unique<HeadlessBackend>());
  FormulaEngine engine(ctx);
  RegisterAll(ctx, engine);
  for (const char* name :
       {"VELT_B",   "INITSETS",  "INITVARS",   "INITCOLOR",  "INITPMSG",   "INITMENU",
        "CLOSEDBF", "OPENMOUSE", "CLOSEMOUSE", "INITCONFIG", "GETDIR",     "MKDIR",
        "RMDIR",    "CREATEDBF", "OPENDBF",    "CREATENTX",  "OPENNTX",    "DRAWVELT",
        "DRAWDATE", "JOURFUNC",  "DRAWTITLE",  "DELKEY",     "INSKEY",     "F4KEY",
        "F5KEY",    "F6KEY",     "F7KEY",      "F8KEY",      "F9KEY",      "SPACEKEY",
        "PLUSKEY",  "MINUSKEY",  "LEFTKEYMEN", "RIGHTKEYME", "INITFORMUL", "FRAGEN",
        "ERRORSYS"})
    EXPECT_TRUE(ctx.functions().Contains(name)) << name;
  // Stored expressions reach them: the directory functions, for one.
  EXPECT_EQ(ctx.EvalText("GETDIR()").str(), GETDIR(ctx));
}

}  // namespace
}  // namespace velt
