// Placeholder until the editor is built: the text comes back unchanged.
#include "ui/editor/ed.h"

namespace velt {

std::string ED(Context&, int, int, int, int, const std::string& text) { return text; }

}  // namespace velt
