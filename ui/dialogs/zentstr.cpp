#include <algorithm>
#include <cmath>

#include "ui/dialogs/dialogs.h"

namespace velt {

std::string ZENTSTR(double width, std::string_view text) {
  const double len = static_cast<double>(text.size());
  const double z = std::trunc((width - len) / 2);
  double left = z, right = z;
  if (2 * z + len < width) {
    right = z + 1;  // the odd blank goes to the right
  } else if (2 * z + len > width) {
    left = z - 1;  // longer than the field: never cut
  }
  const auto blanks = [](double n) {
    return std::string(static_cast<std::size_t>(std::max(0.0, n)), ' ');
  };
  return blanks(left) + std::string(text) + blanks(right);
}

}  // namespace velt
