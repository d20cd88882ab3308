/*
 * Scripted keys drive the posting window for a single asset, and the record it leaves is then
 * checked twice: as numbers through the fixture, and as text printed by GDAL's ogrinfo from the
 * same table file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "periods/postings_window.h"
#include "runtime/console/key_codes.h"
#include "runtime/platform/cp866.h"
#include "periods_fixture.h"

namespace velt::testing {
namespace {

// Collects only the command's standard output, so a caller who wants error messages must redirect
// them. If the pipe can't be opened the result is empty, and a search for expected text then
// fails.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Ins in the posting window stores the asset's number, accounts 0 and amount
// 0: not blanks, which GDAL (like other readers) takes for missing values.
TEST(PostingsWindowTest, InsStoresZerosThatOtherReadersSee) {
  PeriodFixture f;
  f.WriteAssets({{101, 1, 1000.00, 100.00, 10}});
  // Starting from no postings means the final comparison sees just what Ins added.
  f.WritePostings({});
  f.OpenAssets();
  f.GoToAsset(101);
  Variables& v = f.ctx().vars();
  for (const char* name : {"Y_MIN", "X_MIN"}) v.SetPublic(name, Value::Int(0));
  v.SetPublic("Y_MAX", Value::Int(24));
  v.SetPublic("X_MAX", Value::Int(79));
  v.SetPublic("DBOX", Value::Char(std::string(8, '\xDB') + " "));
  v.SetPublic("CMENU", Value::Char("w/n,n/w"));
  // A window that asks for more keys than were scripted ends in an exception instead of waiting.
  f.screen().set_on_exhausted([]() -> int { throw std::runtime_error("key script ran dry"); });
  bool listed = false;
  f.screen().PushKey(key::kIns);
  // Queued between Ins and Esc, so it looks at the screen while the window is still open; the flag
  // stays false if it never runs.
  f.screen().PushCheckpoint([&] {
    // The new entry is listed with its zeros under " Дебет" and "Кpедит".
    f.ctx().console().Refresh();
    std::string all = f.screen().ScreenUtf8();
    listed = all.find("0.00") != std::string::npos;
  });
  f.screen().PushKey(key::kEsc);
  OBOROT(f.ctx());
  EXPECT_TRUE(listed);
  EXPECT_TRUE(f.screen().ScriptEmpty());
  EXPECT_EQ(f.Postings(), (std::vector<Posting>{{101, 0, 0, 0.0}}));

  const std::string out = Output("ogrinfo -ro -al -q " + (f.dir() / "oborot.dbf").string() + " 2>&1");
  EXPECT_NE(out.find("NUMBER (Integer) = 101"), std::string::npos) << out;
  for (const char* want : {"DEBET (Integer) = 0", "KREDIT (Integer) = 0", "SUMMA (Real) = 0.00"})
    EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
  // ogrinfo prints (null) for a blank numeric field, a difference that a comparison of numbers can
  // miss.
  EXPECT_EQ(out.find("(null)"), std::string::npos) << out;
}

}  // namespace
}  // namespace velt::testing
