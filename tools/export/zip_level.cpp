// The compression level of the workbook's zip container. libxlsxwriter
// 1.1.4 (Debian 12) asks its zip library for the default level (6) and has
// no setting for it; on a register of 100,000 assets that spends more time
// deflating the sheets' XML than everything else together. Level 1 makes
// the file about a third larger and the export twice as fast.
//
// The workbook library calls zipOpenNewFileInZip4_64 of the shared minizip
// library; this definition in the program comes first in the dynamic
// linker's search order, changes the level and passes the call on to the
// library's own function. Where that function cannot be found (a workbook
// library with the zip code built in never calls this one), nothing changes.
#include <dlfcn.h>
#include <xlsxwriter/third_party/zip.h>
#include <zlib.h>

extern "C" int zipOpenNewFileInZip4_64(zipFile file, const char* filename,
                                       const zip_fileinfo* zipfi, const void* extrafield_local,
                                       uInt size_extrafield_local, const void* extrafield_global,
                                       uInt size_extrafield_global, const char* comment, int method,
                                       int level, int raw, int windowBits, int memLevel,
                                       int strategy, const char* password, uLong crcForCrypting,
                                       uLong versionMadeBy, uLong flagBase, int zip64) {
  using Open = int (*)(zipFile, const char*, const zip_fileinfo*, const void*, uInt, const void*,
                       uInt, const char*, int, int, int, int, int, int, const char*, uLong, uLong,
                       uLong, int);
  static const Open library = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
  if (!library) return ZIP_INTERNALERROR;
  if (method == Z_DEFLATED && level == Z_DEFAULT_COMPRESSION) level = Z_BEST_SPEED;
  return library(file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global,
                 size_extrafield_global, comment, method, level, raw, windowBits, memLevel,
                 strategy, password, crcForCrypting, versionMadeBy, flagBase, zip64);
}
