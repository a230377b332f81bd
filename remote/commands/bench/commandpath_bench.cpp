// The command path's rates and ratios, each figure the best of several
// rounds taken in turn, so that a busy machine disturbs every case alike:
//  - program messages per second through the processor with the whole
//    command set, forwarded and locally answered, beside the processor with
//    only the local commands (the reference: the processor before the set
//    existed), and their ratios;
//  - one child lookup below the root through the parse tree's form index,
//    beside the scan of every child;
//  - the response text of a real number, beside the former text building
//    (a string made through snprintf, kept here as the reference).
// Never run by CTest. Run: build/remote/commands/bench/commandpath_bench
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "commandtable.h"
#include "eeinfo.h"
#include "inprocesssession.h"
#include "keywords.h"
#include "numbertext.h"
#include "parsetree.h"
#include "pterror.h"

namespace {

using benchsession::InstantScripts;
using benchsession::Session;
using benchsession::Table;

constexpr int kRounds = 7;

// Keeps a value alive so that the compiler cannot drop its computation.
template <class T>
void Keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

// A case: its name, the work of one run and the best seconds per run.
struct Case {
  const char* name;
  int runsPerRound;
  std::function<void()> run;
  double best = 1e30;
};

void TimeRound(Case& c) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < c.runsPerRound; ++i) c.run();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  c.best = std::min(c.best, seconds / c.runsPerRound);
}

// The former response text of a real number (finite values).
std::string PreviousExponentialText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  char* const e = std::find(buffer, result.ptr, 'e');
  const char* exponentText = e + 1;
  if (*exponentText == '+') ++exponentText;
  int exponent = 0;
  std::from_chars(exponentText, result.ptr, exponent);
  char* end = e;
  while (end - buffer >= 2 && end[-1] == '0' && end[-2] != '.') --end;
  const int magnitude = exponent < 0 ? -exponent : exponent;
  const int room = static_cast<int>(buffer + sizeof buffer - end);
  const int written =
      std::snprintf(end, static_cast<std::size_t>(room), "E%c%03d", exponent < 0 ? '-' : '+', magnitude);
  return std::string(buffer, end + written);
}

constexpr double kResponseValues[] = {1.5e9, -2.25e-3, 1000.0, 0.0, 123456.789012345, -7.0e-300, 4.5e300};

// One program message of the text, kMessages times, per run.
constexpr int kMessages = 100;
std::string Repeated(const char* message) {
  std::string text;
  for (int i = 0; i < kMessages; ++i) text += message;
  return text;
}

void PrintRate(const Case& c) { std::printf("%-40s %12.0f messages/s\n", c.name, kMessages / c.best); }

}  // namespace

int main() {
  InstantScripts scripts;
  Session whole(Table::kWhole);
  Session local(Table::kLocalOnly);
  const std::string forwardedSetting = Repeated(":FREQ:CENT 1E9\n");
  const std::string forwardedQuery = Repeated(":FREQ:CENT?\n");
  const std::string localSetting = Repeated("*ESE 1\n");
  const std::string localQuery = Repeated("*ESE?\n");

  vond::ParseTree tree;
  vond::PtError error;
  vond::RegisterSystemCommands(tree, 1, error);
  if (error.IsError()) {
    std::fprintf(stderr, "the command set was refused\n");
    return 1;
  }
  vond::Keyword typed;
  vond::EeInfo result;
  typed.SetText("FREQ", 4, result);
  const vond::ParseNode& root = tree.Root();
  if (root.FindChildByScan(typed) != root.FindChild(typed) || root.FindChild(typed) == nullptr) {
    std::fprintf(stderr, "the scan disagrees with the form index\n");
    return 1;
  }
  for (double value : kResponseValues) {
    char text[vond::kNumberTextCapacity];
    const int length = vond::FormatExponential(value, text);
    if (PreviousExponentialText(value) != std::string(text, static_cast<std::size_t>(length))) {
      std::fprintf(stderr, "the response text of %.17g differs from the reference\n", value);
      return 1;
    }
  }

  constexpr int kLookups = 20000;
  std::vector<Case> cases = {
      {"forwarded setting :FREQ:CENT 1E9", 20, [&] { whole.Send(forwardedSetting); }},
      {"forwarded query :FREQ:CENT?", 20, [&] { whole.Send(forwardedQuery); }},
      {"local setting *ESE 1 (whole set)", 20, [&] { whole.Send(localSetting); }},
      {"local query *ESE? (whole set)", 20, [&] { whole.Send(localQuery); }},
      {"local setting *ESE 1 (local set only)", 20, [&] { local.Send(localSetting); }},
      {"local query *ESE? (local set only)", 20, [&] { local.Send(localQuery); }},
      {"child lookup FREQ, form index", 1, [&] { for (int i = 0; i < kLookups; ++i) Keep(root.FindChild(typed)); }},
      {"child lookup FREQ, scan", 1, [&] { for (int i = 0; i < kLookups; ++i) Keep(root.FindChildByScan(typed)); }},
      {"real response text", 1000,
       [&] {
         for (double value : kResponseValues) {
           char text[vond::kNumberTextCapacity];
           Keep(vond::FormatExponential(value, text));
           Keep(text);
         }
       }},
      {"real response text, former", 1000,
       [&] {
         for (double value : kResponseValues) Keep(PreviousExponentialText(value));
       }},
  };
  for (Case& c : cases) c.run();  // warm up
  for (int round = 0; round < kRounds; ++round) {
    for (Case& c : cases) TimeRound(c);
  }

  auto best = [&](const char* name) -> const Case& {
    return *std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return std::strcmp(c.name, name) == 0; });
  };
  std::printf("Best of %d rounds.\n", kRounds);
  for (int i = 0; i < 6; ++i) PrintRate(cases[static_cast<std::size_t>(i)]);
  const double setRatio = best("local setting *ESE 1 (local set only)").best / best("forwarded setting :FREQ:CENT 1E9").best;
  const double queryRatio = best("local query *ESE? (local set only)").best / best("forwarded query :FREQ:CENT?").best;
  std::printf("ratio forwarded / local, settings %.2f, queries %.2f\n", setRatio, queryRatio);
  std::printf("\n");
  for (const char* name : {"child lookup FREQ, form index", "child lookup FREQ, scan"}) {
    const Case& c = best(name);
    std::printf("%-40s %12.1f ns\n", c.name, c.best * 1e9 / kLookups);
  }
  std::printf("ratio form index / scan %.2f\n",
              best("child lookup FREQ, form index").best / best("child lookup FREQ, scan").best);
  std::printf("\n");
  const double perText = 1e9 / static_cast<double>(std::size(kResponseValues));
  std::printf("%-40s %12.1f ns\n", "real response text", best("real response text").best * perText);
  std::printf("%-40s %12.1f ns\n", "real response text, former", best("real response text, former").best * perText);
  std::printf("ratio response text / former %.2f (speed-up %.2fx)\n",
              best("real response text").best / best("real response text, former").best,
              best("real response text, former").best / best("real response text").best);
  return 0;
}
