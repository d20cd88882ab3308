// The forecast shared out among processes gives the figures of one process,
// line for line, for every asset and for the marked ones, in the kept
// result and in the CSV file; and the work is not shared where an asset's
// figures might depend on another's (a number twice, a formula reading a
// name that is neither a field of the asset nor its own).
#include <fstream>
#include <sstream>

#include "month_fixture.h"
#include "tools/forecast/forecast_shares.h"
#include "tools/forecast/forecaster.h"

namespace velt::month_test {
namespace {

class ForecastSharesTest : public MonthTest {
 protected:
  tools::ForecastOptions Options(int months, bool marked, int jobs) {
    tools::ForecastOptions o;
    o.work_dir = dir.string();
    o.months = months;
    o.marked = marked;
    o.jobs = jobs;
    return o;
  }
  std::string Csv(const tools::ForecastOptions& o) {
    tools::ForecastResult r = tools::Forecast(o);
    stdfs::current_path(dir);
    EXPECT_TRUE(r.ok) << r.failure;
    return tools::ForecastCsv(r);
  }
  std::string Streamed(const tools::ForecastOptions& o) {
    const std::string path = (dir / "streamed.csv").string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    tools::CsvForecastSink sink(f);
    tools::ForecastResult r = tools::Forecast(o, sink);
    stdfs::current_path(dir);
    EXPECT_TRUE(r.ok) << r.failure;
    EXPECT_TRUE(sink.Finish());
    std::fclose(f);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Marks every third sample asset, as the journal's Space does.
  void MarkSome() {
    WithTable(Month("2026.12/velt.dbf"), [](WorkArea& a) {
      int i = 0;
      for (a.GoTop(); !a.Eof(); a.Skip(1))
        if (i++ % 3 == 0) ASSERT_TRUE(a.Delete().ok());
    });
  }
};

TEST_F(ForecastSharesTest, SharedWorkGivesTheFiguresOfOneProcess) {
  MarkSome();
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "marked" : "every asset");
    // Fourteen months: across a year's end, long enough for assets to run
    // down to their residual.
    ASSERT_FALSE(tools::PlanShares(Options(14, marked, 4)).empty()) << "the sample is shared out";
    const std::string one = Csv(Options(14, marked, 1));
    ASSERT_GT(one.size(), 1000u);
    // The kept figures (read back from the shares' binary lines) and the
    // file (the shares' own CSV lines).
    EXPECT_EQ(Csv(Options(14, marked, 4)), one);
    EXPECT_EQ(Streamed(Options(14, marked, 3)), one);
  }
}

// A share that stops (here the carry-over meets a value too wide for its
// field) stops the forecast with the reason, as one process does.
TEST_F(ForecastSharesTest, AShareThatFailsFailsTheForecast) {
  SetFormulas({{"", 0, 0, "am = inr(norma*debet/12)/100; iif(months, 0, am)"},
               {"KREDIT", 0, 0, "kredit*100000000000"}});
  ASSERT_FALSE(tools::PlanShares(Options(2, false, 4)).empty());
  for (const int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    tools::ForecastResult r = tools::Forecast(Options(2, false, jobs));
    stdfs::current_path(dir);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.failure.empty());
  }
}

TEST_F(ForecastSharesTest, NotSharedWhereAnAssetMightReadAnother) {
  const auto standard = Options(2, false, 4);
  ASSERT_FALSE(tools::PlanShares(standard).empty());
  const struct {
    const char* what;
    const char* name;  // "" a posting formula, else a carry-over target
    const char* text;
    bool shared;
  } cases[] = {
      {"its own fields and names", "", "am = inr(norma*debet/12)/100; iif(months, 0, am)", true},
      {"SUMMA in a carry-over", "KREDIT", "kredit+summa", true},
      {"a name assigned by no one", "", "debet*rate/100", false},
      {"a running total over the assets", "", "tot = tot + debet; 0", false},
      {"a name read before it is assigned", "", "x = y; y = 1; x", false},
      {"SUMMA in a posting formula", "", "summa*2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetFormulas({{"", 0, 0, "am = inr(norma*debet/12)/100; iif(months, 0, am)"},
                 {c.name, *c.name ? 20 : 0, *c.name ? 2 : 0, c.text}});
    EXPECT_EQ(!tools::PlanShares(standard).empty(), c.shared);
  }
  SetFormulas({{"", 0, 0, "am = inr(norma*debet/12)/100; iif(months, 0, am)"}});
  ASSERT_FALSE(tools::PlanShares(standard).empty());
  // The same inventory number twice joins two assets' postings.
  WithTable(Month("2026.12/velt.dbf"), [](WorkArea& a) {
    a.GoBottom();
    const Value n = a.Get(a.FieldIndex("NUMBER"));
    a.GoTop();
    ASSERT_TRUE(a.Put(a.FieldIndex("NUMBER"), n).ok());
  });
  EXPECT_TRUE(tools::PlanShares(standard).empty());
  EXPECT_TRUE(tools::PlanShares(Options(2, false, 1)).empty()) << "one process asked for";
}

}  // namespace
}  // namespace velt::month_test
