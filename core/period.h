// The period directory and its work files.
//
// Directory memvars (public): CUR_PATH (GETDIR at start), BAL_PATH =
// CUR_PATH + "/" + "YYYY.MM" of I->T_DATE, USE_PATH = BAL_PATH + "/". The
// period directory is the table engine's search path: a bare name is looked
// for in the working directory, then there.
//
// Work files of a period: MAINDBF and OBORDBF created from MAINSTR / OBORSTR,
// each dictionary of "diction.vlt" from its DICT_STR; the orders of
// "index.vlt", "oborot.ntx" (key "str(NUMBER)+str(DEBET)+str(KREDIT)") and
// the dictionary indexes built by CREATENTX.
#pragma once

#include <string>

#include "runtime/expr/context.h"

namespace velt {

// The session's working directory (absolute; the table engine's, never the
// process's current one read behind its back); "" at the root "/".
std::string GETDIR(Context& ctx);
// True on success; false when it fails (it exists, or the system refuses).
bool MKDIR(const std::string& path);
bool RMDIR(const std::string& path);  // an empty directory only

// "YYYY.MM" of a date (the period directory's name).
std::string PeriodName(const Date& d);

// Period directory set-up from I->T_DATE: BAL_PATH, USE_PATH, the search
// path, and MKDIR(BAL_PATH) (its failure ignored) when `make_dir`. Used at
// start-up, by month switching and by the archive. REQUIRES: CUR_PATH set.
void SetUpPeriodDirectory(Context& ctx, bool make_dir = true);

// Creates the missing work tables of the period directory (never touches an
// existing one); the new tables are left closed, area 1 selected.
void CREATEDBF(Context& ctx);
// Selects area 1 and opens USE_PATH + MAINDBF there, exclusively, in record
// order without indexes; MARK is then the number of marked records in it.
void OPENDBF(Context& ctx);
// MARK := the number of marked assets in area 1, the whole table read by
// record number (marks left by a run that ended without clearing them are
// shown and acted on as marks). The record pointer stays.
void COUNTMARKS(Context& ctx);
// Builds the orders of "index.vlt" over the table of the current area, then
// "oborot.ntx" and the dictionary indexes (in area 8): all of them when
// `log`, else only those whose file is missing. Each build shows the notice
// "Сортирую..." with the file name. The screen, the colour and the current
// area are left as they were.
void CREATENTX(Context& ctx, bool log);
// Opens the orders of "index.vlt" (1 to 5 of them, else none) with the table
// of the current area and sets the order I->REGIM_SORT.
void OPENNTX(Context& ctx);

}  // namespace velt
