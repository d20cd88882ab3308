// A text file of the installation kept beside the tables (the print
// templates): UTF-8 in the repository, written out as CP866 with CR LF line
// ends. The control bytes a template needs are written as the glyphs a PC
// screen shows for them: "☺" "☻" "♥" "♦" "♣" are the section markers 1 to 5,
// "♀" is the form feed (12).
#pragma once

#include <string>

#include "runtime/value/error_info.h"

namespace velt::install {

// Reads `path` and converts it; errors name the file and line of a character
// that CP866 lacks.
Status ReadTextSource(const std::string& path, std::string* cp866);

}  // namespace velt::install
