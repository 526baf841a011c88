// The language the screens speak, as the state dump names it: --lang, or with
// --lang auto the locale the environment names, while a replay without --lang
// speaks Japanese whatever the locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The "lang" of the dump of a one-frame replay run with these options and
// locale variables.
std::string spokenLanguage(const std::vector<std::string>& options, const LocaleVariables& locale) {
  TempDir dir;
  writeFile(dir.file("s.replay"), "frame\nstate\n");
  std::vector<std::string> args = options;
  args.insert(args.end(), {"--replay", "s.replay"});
  std::string out, err;
  if (runKavrin(args, dir.path, &out, &err, locale) != 0) return "exit not 0: " + err;
  const nlohmann::json state = nlohmann::json::parse(out);
  return state["lang"].is_string() ? state["lang"].get<std::string>() : "no lang in " + out;
}

std::string describe(const LocaleVariables& variables) {
  std::string text;
  for (const auto& [name, value] : variables) text += name + "=" + value + " ";
  return text.empty() ? "nothing set" : text;
}

TEST(Language, AutoFollowsTheLocaleTheEnvironmentNames) {
  struct Case {
    LocaleVariables variables;
    const char* expected;
  };
  const Case cases[] = {
      {{{"LANGUAGE", "en:ja"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
      {{{"LANGUAGE", "ja"}}, "ja"},
      {{{"LC_ALL", "C"}}, "ja"},
      {{{"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"LANG", "ja_JP.UTF-8"}}, "ja"},
      {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
      {{}, "ja"},
      // LC_ALL comes before LC_MESSAGES; an empty value counts as unset, and
      // so does an empty entry of LANGUAGE.
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, "en"},
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, "ja"},
      {{{"LANGUAGE", ":en"}, {"LANG", "ja_JP.UTF-8"}}, "en"},
      {{{"LANG", "C.UTF-8"}}, "ja"},
      {{{"LANG", "POSIX"}}, "ja"},
      {{{"LANG", "fr_FR.UTF-8"}}, "en"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spokenLanguage({"--lang", "auto"}, c.variables), c.expected) << describe(c.variables);
  }
}

TEST(Language, ReplayWithoutLangSpeaksJapaneseWhateverTheLocale) {
  for (const char* locale : {"en_US.UTF-8", "fr_FR.UTF-8", "ja_JP.UTF-8"}) {
    EXPECT_EQ(spokenLanguage({}, {{"LANG", locale}}), "ja") << locale;
  }
}

TEST(Language, LangNamesTheLanguageWhateverTheLocale) {
  for (const LocaleVariables& locale : {LocaleVariables{{"LANG", "ja_JP.UTF-8"}}, LocaleVariables{{"LANG", "en_US"}}}) {
    EXPECT_EQ(spokenLanguage({"--lang", "en"}, locale), "en") << describe(locale);
    EXPECT_EQ(spokenLanguage({"--lang=ja"}, locale), "ja") << describe(locale);
  }
}

}  // namespace
