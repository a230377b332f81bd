#include "tavik_testing/shell_quoted.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// What the shell makes of one quoted word: printf writes it back unchanged.
std::string ThroughTheShell(const std::string& text) {
  const std::string command = "printf %s " + tavik_testing::ShellQuoted(text);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string output;
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
  return output;
}

TEST(ShellQuoted, EveryTextReachesTheProgramAsOneWordUnchanged) {
  for (const std::string text : {"/tmp/sp ace/a b.py", "it's", "''", "$HOME `x` \"q\" \\n; | & * ?", "-n", ""}) {
    EXPECT_EQ(ThroughTheShell(text), text);
  }
}

}  // namespace
