// The language the screens take from the user's environment: the locale the
// kit reads from it, and the language that locale asks for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "kit/kit.h"
#include "ui/language.h"

namespace {

const char* const kLocaleVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

// Sets exactly the given variables of kLocaleVariables for its life, and puts
// back what was there before.
struct LocaleEnvironment {
  explicit LocaleEnvironment(const std::map<std::string, std::string>& values) {
    for (const char* name : kLocaleVariables) {
      if (const char* value = std::getenv(name)) saved[name] = value;
      unsetenv(name);
    }
    for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
  }
  ~LocaleEnvironment() {
    for (const char* name : kLocaleVariables) unsetenv(name);
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
  }
  std::map<std::string, std::string> saved;
};

struct EnvironmentCase {
  std::map<std::string, std::string> variables;
  Language expected;
};

const EnvironmentCase kEnvironments[] = {
    {{{"LANGUAGE", "en:ja"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
    {{{"LANGUAGE", "ja"}}, Language::Japanese},
    {{{"LC_ALL", "C"}}, Language::Japanese},
    {{{"LANG", "de_DE.UTF-8"}}, Language::English},
    {{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
    {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
    {{}, Language::Japanese},
    // LC_ALL before LC_MESSAGES; empty values count as unset.
    {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, Language::English},
    {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
    {{{"LANGUAGE", ":en"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
    {{{"LANG", "C.UTF-8"}}, Language::Japanese},
    {{{"LANG", "POSIX"}}, Language::Japanese},
    {{{"LANG", "en_US.UTF-8"}}, Language::English},
};

std::string describe(const std::map<std::string, std::string>& variables) {
  std::string text;
  for (const auto& [name, value] : variables) text += name + "=" + value + " ";
  return text.empty() ? "nothing set" : text;
}

TEST(Language, FollowsTheLocaleTheEnvironmentNames) {
  for (const EnvironmentCase& c : kEnvironments) {
    LocaleEnvironment environment(c.variables);
    EXPECT_EQ(languageOfLocale(kitMessageLocale()), c.expected) << describe(c.variables);
  }
}

}  // namespace
