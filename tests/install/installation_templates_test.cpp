// The print templates of the installation: CP866 text with CR LF lines, the
// sections each report takes out of them, and fields that evaluate on the
// records the reports make current, filling lines no wider than the printer.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "runtime/expr/context.h"
#include "runtime/platform/headless_backend.h"
#include "runtime/value/number_rules.h"
#include "tests/install/installation_test.h"

namespace velt::install_test {
namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t Count(const std::string& t, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + 1)) ++n;
  return n;
}

// Section k: the text strictly between the first and the last byte k.
std::string Section(const std::string& t, char k) {
  std::size_t a = t.find(k), b = t.rfind(k);
  if (a == std::string::npos || b <= a + 1) return "";
  return t.substr(a + 1, b - a - 1);
}

// Functions of the application (not of the runtime) the templates call.
bool CallsApplication(const std::string& expr) {
  std::string u = Cp866Upper(expr);
  return u.find("MDICT(") != std::string::npos || u.find("STRROUN(") != std::string::npos;
}

class Templates : public InstallationTest {
 protected:
  void SetUp() override {
    ctx_ = std::make_unique<Context>(std::make_unique<HeadlessBackend>());
    ctx_->areas().set_working_dir(Work());
    ctx_->areas().set_search_path({Period()});
    ASSERT_TRUE(ctx_->areas().area(1).Use("velt.dbf").ok());
    ASSERT_TRUE(ctx_->areas().area(3).Use("division.dic").ok());
    ASSERT_TRUE(ctx_->areas().area(9).Use("config.vlt").ok());
    ctx_->areas().area(1).GoTop();
    ctx_->areas().area(3).GoTop();
    // The report variables of the Parts that fill these templates.
    for (const char* v :
         {"DDEBET",  "DKREDIT", "DSALDO",  "DASUMMA", "DSALDOB", "DSALDOE", "DRECSUM",
          "DEXPSUM", "IDEBET",  "IKREDIT", "ISALDO",  "IASUMMA", "ISALDOB", "ISALDOE",
          "SDEBET",  "SKREDIT", "SSALDO",  "SASUMMA", "SSALDOB", "SSALDOE"})
      ctx_->vars().SetPublic(v, Value::Num(123456789.25, 14, 2));
    ctx_->vars().SetPublic("NUMDIC", Value::Num(1, 1, 0));
    ctx_->vars().SetPublic("NBALANS", Value::Num(1, 6, 2));
    ctx_->vars().SetPublic("NN", Value::Num(1, 10, 0));
    Value month = Value::NewArray(12);
    for (auto& m : month.array()->items) m = Value::Char(" ДЕКАБРЬ"_cp);
    ctx_->vars().SetPublic("MONTH", month);
  }
  void TearDown() override { ctx_.reset(); }

  // The section filled as the reports fill it, fields of application
  // functions left as they are. Faults are test failures.
  std::string Fill(const std::string& text, int area) {
    ctx_->areas().Select(area);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      if (text[i] != '{') {
        out.push_back(text[i++]);
        continue;
      }
      std::size_t end = text.find('}', i);
      if (end == std::string::npos) {
        ADD_FAILURE() << "unclosed field";
        return out;
      }
      std::string expr = text.substr(i + 1, end - i - 1);
      i = end + 1;
      if (CallsApplication(expr)) {
        out += std::string(20, 'x');
        continue;
      }
      try {
        Value v = ctx_->eval().Eval(expr);
        if (v.is_char())
          out += v.str();
        else if (v.is_num())
          out += FormatNumber(v.num(), v.width(), v.decimals());
        else if (v.is_date())
          out += v.date().ToText(ctx_->settings().dates);
        else if (v.is_bool())
          out += v.log() ? "ДА"_cp : "  ";
        else
          ADD_FAILURE() << "field of no printable type: " << expr;
      } catch (const EvalError&) {
        ADD_FAILURE() << "field does not evaluate: " << Cp866ToUtf8(expr);
      }
    }
    return out;
  }
  void ExpectLinesFit(const std::string& filled, const std::string& what) {
    std::size_t start = 0;
    for (std::size_t nl; (nl = filled.find("\r\n", start)) != std::string::npos; start = nl + 2)
      EXPECT_LE(nl - start, 79u) << what << ": " << Cp866ToUtf8(filled.substr(start, nl - start));
  }

  std::unique_ptr<Context> ctx_;
};

TEST_F(Templates, GroupedReportsHaveFiveSectionsThatFit) {
  for (const char* name : {"velt.prn", "oborotb.prn", "oborota.prn", "opisj.prn"}) {
    SCOPED_TRACE(name);
    const std::string t = ReadBytes(Work() + "/" + name);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(Count(t, "\n"), Count(t, "\r\n")) << "lines end with CR LF";
    for (char k = 1; k <= 5; ++k) {
      const std::string s = Section(t, k);
      ASSERT_FALSE(s.empty()) << "section " << int(k);
      for (char other = 1; other <= 5; ++other)
        EXPECT_EQ(s.find(other), std::string::npos) << "sections overlap";
      // Sections 2 and 4 see the group's dictionary entry, 1 and 5 the
      // dictionary too (at its end before the grand total), 3 the asset.
      ExpectLinesFit(Fill(s, k == 3 ? 1 : 3), name);
    }
    ctx_->areas().area(3).GoBottom();
    ctx_->areas().area(3).Skip(1);
    Fill(Section(t, 5), 3);
    ctx_->areas().area(3).GoTop();
  }
}

TEST_F(Templates, JournalOrderTitleAndFooting) {
  const std::string t = ReadBytes(Work() + "/order.prn");
  const std::string title = Section(t, 1), footing = Section(t, 3);
  ASSERT_FALSE(title.empty());
  ASSERT_FALSE(footing.empty());
  EXPECT_EQ(title.substr(title.size() - 2), "\r\n") << "the title stands on its own lines";
  EXPECT_EQ(Section(t, 2), "");
  ExpectLinesFit(Fill(title, 1), "order title");
  ExpectLinesFit(Fill(footing, 1), "order footing");
}

TEST_F(Templates, CardIsOneTemplateEndingWithAFormFeed) {
  const std::string t = ReadBytes(Work() + "/account.prn");
  ASSERT_FALSE(t.empty());
  for (char k = 1; k <= 5; ++k) EXPECT_EQ(t.find(k), std::string::npos);
  EXPECT_EQ(t.back(), '\f');
  EXPECT_NE(t.find("ИНВЕНТАРНАЯ КАРТОЧКА"_cp), std::string::npos);
  ExpectLinesFit(Fill(t, 1), "card");
}

}  // namespace
}  // namespace velt::install_test
