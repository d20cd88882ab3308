// What every scripted test shares: the headless screen that keeps each frame
// it was shown, the fault of a script that ran out of keys, and the check
// that a script was used up (its keys read and its checkpoints reached), so
// that a scenario whose code never ran cannot pass.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/platform/headless_backend.h"

namespace velt {

// Keeps a copy of every grid presented, so a test can follow an animation or
// the notices shown while work went on.
class RecordingBackend : public HeadlessBackend {
 public:
  void Present(const CellGrid& cells, int row, int col, int shape) override {
    frames.push_back(cells);
    if (on_present) on_present(cells);
    HeadlessBackend::Present(cells, row, col, shape);
  }
  std::vector<CellGrid> frames;
  std::function<void(const CellGrid&)> on_present;
};

// Thrown when the program waits for a key the script does not have: the test
// has a fault, and fails at once instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

// A wait on an empty script throws ScriptExhausted (instead of the Esc the
// headless backend gives by default).
inline void FailWhenScriptRunsDry(HeadlessBackend& screen) {
  screen.set_on_exhausted([]() -> int { throw ScriptExhausted(); });
}

// Fails the running test when `screen` still holds script entries: keys the
// program never read, checkpoints it never reached. `who` names the fixture.
inline void ExpectScriptUsedUp(const HeadlessBackend& screen, const std::string& who) {
  if (screen.ScriptEmpty()) return;
  ADD_FAILURE() << who << ": the script was not used up: " << screen.PendingEvents()
                << " key(s) never read, " << screen.PendingCheckpoints()
                << " checkpoint(s) never reached (did the code under test run?)";
}

}  // namespace velt
