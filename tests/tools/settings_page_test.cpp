/*
 * Looks up every setting of AllSettings() in the Markdown page and requires a table row with its
 * pid and its range, or its layout for a blob; a row without a setting goes unnoticed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "host/all_settings.h"

namespace qel {
namespace {

TEST(Docs, TheSettingsPageHasEveryKeyAndRange) {
  std::ostringstream text;
  text << std::ifstream(QEL_SETTINGS_PAGE).rdbuf();
  const std::string page = text.str();

  for (const Setting& setting : AllSettings()) {
    const std::string name(setting.name.begin(), setting.name.end());
    const size_t start = page.find("\n| `" + name + "` |");
    ASSERT_NE(start, std::string::npos) << name;
    // `start` is the newline before the row, so the search for the row's end begins one character
    // later; otherwise it would find the same newline.
    const std::string row = page.substr(start, page.find('\n', start + 1) - start);

    std::ostringstream expected;
    expected << ' ' << setting.key.pid << " | ";
    if (setting.type == ValueType::kBlob) {
      expected << std::string(setting.layout.begin(), setting.layout.end()) << " |";
    } else {
      expected << setting.range.min << ".." << setting.range.max << " |";
    }
    EXPECT_NE(row.find(expected.str()), std::string::npos) << row << "\nlacks" << expected.str();
  }
}

}  // namespace
}  // namespace qel
