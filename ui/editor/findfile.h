// Asking for a file name, with a pick list for a name with wildcards.
#pragma once

#include <string>
#include <string_view>

namespace velt {

class Context;

// The " И М Я  Ф А Й Л А " box (colour CFR, over rows Y_SRM-1..Y_SRM+1,
// columns X_SRM-21..X_SRM+21) with `name_file` padded to 41 characters for
// editing. Esc gives "". A name with "*" or "?" lists the ordinary files
// matching it (in the working directory, or in the directory the pattern
// names) in a pick list box (rows Y_SRM-10..Y_SRM+10, columns X_SRM-7..
// X_SRM+6); the chosen name is the result, Esc or an empty list gives "".
// A name without wildcards is the result as typed, trimmed and unchecked.
// The screen is saved in the console's slot and restored, the colour too.
std::string FINDFILE(Context& ctx, std::string_view name_file);

}  // namespace velt
