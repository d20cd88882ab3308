// The DOS error code shown for a system error: one errno gives one code,
// whichever file, operation or layer reports it ("Код DOS-ошибки: 39" for a
// full disk whether a table, an index, a memo or a copy failed).
#pragma once

#include <string>

namespace velt {

// 0 for 0; an errno without a DOS counterpart is 31 (general failure).
int DosErrorCode(int err);

// The Russian text of a DOS error code (CP866): "Диск заполнен" for 39.
std::string DosErrorText(int dos_code);

// A system error as the screen shows it (CP866): the Russian text of its DOS
// code, then the system's own text in brackets - "Диск заполнен (No space
// left on device)". Empty for 0.
std::string SystemErrorText(int err);

}  // namespace velt
