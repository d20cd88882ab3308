// One system error gives one DOS error code, whichever file reports it: a
// full disk is "Код DOS-ошибки: 39" for the table, its index, its memo file and
// a pack alike (before, some passed the raw errno on and others mapped it).
#include "runtime/platform/dos_error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "table_test_util.h"
#include "runtime/platform/cp866.h"
#include "tests/table/file_size_limit.h"

namespace velt::testing {
namespace {

TEST(DosErrorCode, EachErrnoHasOneCode) {
  EXPECT_EQ(DosErrorCode(0), 0);
  EXPECT_EQ(DosErrorCode(ENOENT), 2);
  EXPECT_EQ(DosErrorCode(EACCES), 5);
  EXPECT_EQ(DosErrorCode(EPERM), 5);
  EXPECT_EQ(DosErrorCode(ENOSPC), 39);
  EXPECT_EQ(DosErrorCode(EFBIG), 39);
  EXPECT_EQ(DosErrorCode(EAGAIN), 33);
  EXPECT_EQ(DosErrorCode(EHOSTDOWN), 31);  // none of its own
}

// The screen shows a system error as its DOS code's Russian text, then the
// system's own text.
TEST(DosErrorCode, TextIsRussianThenTheSystems) {
  const struct {
    int err;
    std::string_view russian;
  } cases[] = {
      {ENOENT, "Файл не найден"_cp},   {ENOTDIR, "Путь не найден"_cp},  {EACCES, "Доступ запрещен"_cp},
      {ENOSPC, "Диск заполнен"_cp},    {EFBIG, "Диск заполнен"_cp},     {EAGAIN, "Нарушение блокировки"_cp},
      {EEXIST, "Файл уже существует"_cp}, {EHOSTDOWN, "Общий сбой"_cp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(DosErrorText(DosErrorCode(c.err)), c.russian);
    EXPECT_EQ(SystemErrorText(c.err), std::string(c.russian) + " (" + Utf8ToCp866(std::strerror(c.err)) + ")");
  }
  EXPECT_EQ(SystemErrorText(0), "");
}

class FullDisk : public TableTest {};

TEST_F(FullDisk, EveryFileReportsTheSameCode) {
  const int full = DosErrorCode(EFBIG);
  ASSERT_TRUE(areas_
                  .Create("memos.dbf", {{"NUMBER", FieldType::kNumeric, 6, 0},
                                        {"NOTE", FieldType::kMemo, 10, 0}})
                  .ok());
  std::vector<int> codes;
  ExpressionHooks hooks;
  hooks.report_close_error = [&codes](const ErrorInfo& e) { codes.push_back(e.os_code); };
  areas_.set_hooks(hooks);
  WorkArea& a = A();
  ASSERT_TRUE(a.Use("memos").ok());
  for (int n = 1; n <= 300; ++n) {
    ASSERT_TRUE(a.AppendBlank().ok());
    ASSERT_TRUE(a.Put(0, Value::Num(n, 6, 0)).ok());
  }
  ASSERT_TRUE(a.Commit().ok());
  ASSERT_TRUE(a.Goto(1).ok());
  ASSERT_TRUE(a.Delete().ok());
  ASSERT_TRUE(a.Skip(0).ok());
  {
    const auto size = std::filesystem::file_size(P("memos.dbf"));
    test::FileSizeLimit limit(static_cast<rlim_t>(size - 100));
    // The memo file, a new index and the pack's new table all grow past it.
    Status memo = a.Put(1, Value::Char(std::string(20000, 'x'), true));
    if (memo.ok()) memo = a.Skip(0);
    ASSERT_FALSE(memo.ok());
    codes.push_back(memo.info().os_code);
    Status index = a.CreateIndex("num", "NUMBER", NumberKey(a));
    ASSERT_FALSE(index.ok());
    codes.push_back(index.info().os_code);
    Status pack = a.Pack();
    ASSERT_FALSE(pack.ok());
    codes.push_back(pack.info().os_code);
    // Each says so in Russian, with the system's text after it.
    for (const Status* s : {&memo, &index, &pack})
      EXPECT_NE(s->info().description.find(SystemErrorText(EFBIG)), std::string::npos) << s->info().description;
  }
  {
    // Records held back and written at close.
    ASSERT_TRUE(a.GoBottom().ok());
    AddNumbers(a, {9001, 9002});
    ASSERT_TRUE(a.Skip(0).ok());
    test::FileSizeLimit limit(static_cast<rlim_t>(std::filesystem::file_size(P("memos.dbf"))));
    a.Close();
  }
  ASSERT_EQ(codes.size(), 4u);
  for (int c : codes) EXPECT_EQ(c, full);
}

}  // namespace
}  // namespace velt::testing
