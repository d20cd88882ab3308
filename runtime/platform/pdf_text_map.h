// The text layer of a written PDF document: the map from the character
// codes of its text to Unicode, which readers use to extract and search the
// text. The PDF library stores the encoding's own CMap (a "cidrange") where
// that map belongs, which readers refuse with a warning on every page. Its
// text codes are the Unicode values themselves (Identity-H over a font whose
// CIDs are Unicode), so the map put in its place says exactly that.
#pragma once

#include <string>

namespace velt {

// `pdf` with every ToUnicode stream replaced by the identity map, and the
// cross-reference table moved to match. A document of another shape is left
// as it is.
std::string WithIdentityTextMap(std::string pdf);

}  // namespace velt
