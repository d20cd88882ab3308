// The DOS error code shown for a system error: one errno gives one code,
// whichever file, operation or layer reports it ("Код DOS-ошибки: 39" for a
// full disk whether a table, an index, a memo or a copy failed).
#pragma once

namespace velt {

// 0 for 0; an errno without a DOS counterpart is 31 (general failure).
int DosErrorCode(int err);

}  // namespace velt
