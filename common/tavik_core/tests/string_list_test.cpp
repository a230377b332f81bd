/*
 * Checks TMyStringList, a list of text lines that also serves as a name=value store. Small
 * programs read from a golden table are run against a fresh list and their outputs compared, while
 * direct tests cover name lookup, deletion by empty value, index bounds and file access. The file
 * tests share a fixture that gives each test its own scratch folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "golden_table.h"
#include "tavik/string_list.h"

namespace {

// Runs one program of the golden table (ops with their arguments) and gives
// the outputs of its reading ops.
std::vector<std::string> RunProgram(const std::vector<std::string>& program) {
  tavik::TMyStringList list;
  std::vector<std::string> outputs;
  // The loop has no step of its own: reading an op and its arguments moves i on, so an op must
  // take exactly the arguments the table gives it.
  for (size_t i = 0; i < program.size();) {
    const std::string& op = program[i++];
    // at() throws when a program ends before its last op has its arguments, instead of reading
    // past the end.
    auto arg = [&] { return program.at(i++); };
    if (op == "text") {
      list.SetText(arg());
    } else if (op == "comma") {
      list.SetCommaText(arg());
    } else if (op == "add") {
      list.Add(arg());
    } else if (op == "set") {
      // The name is read in its own statement because C++ leaves the evaluation order of call
      // arguments open; two arg() calls in one call could swap name and value.
      std::string name = arg();
      list.SetValue(name, arg());
    } else if (op == "get") {
      outputs.push_back(list.Value(arg()));
    } else if (op == "index") {
      outputs.push_back(std::to_string(list.IndexOfName(arg())));
    } else if (op == "dump") {
      outputs.push_back(list.Text());
    } else if (op == "dumpcomma") {
      outputs.push_back(list.CommaText());
    } else if (op == "count") {
      outputs.push_back(std::to_string(list.Count()));
    } else {
      // The failure does not stop the run, so whatever follows the unknown op is itself read as an
      // op.
      ADD_FAILURE() << "unknown op " << op;
    }
  }
  return outputs;
}

// A name ends at the first "=" of its line, matched without regard to case.
TEST(TMyStringList, NamesEndAtTheFirstEquals) {
  // The line "=v" has an empty name, so "" finds index 4, whereas "noname" has no "=" and cannot
  // be found by name.
  tavik::TMyStringList list;
  list.SetText("a=b=c\r\nA=x\r\nab=1\r\nnoname\r\n=v");
  const std::pair<const char*, int> cases[] = {{"a", 0}, {"A", 0}, {"a=b", -1}, {"AB", 2}, {"", 4},
                                               {"noname", -1}, {"b", -1}, {"abc", -1}};
  for (const auto& [name, index] : cases) EXPECT_EQ(list.IndexOfName(name), index) << name;
  EXPECT_EQ(list.Value("a"), "b=c");
}

// Rows: note, program ops and arguments, "=>", expected outputs, "=>fpc",
// the library's outputs.
TEST(TMyStringList, MatchesGoldenPrograms) {
  auto rows = tavik_test::ReadGoldenTable("string_list.tsv");
  // Without a minimum row count, an empty table would let the test pass with nothing checked.
  ASSERT_GT(rows.size(), 10u);
  for (const auto& row : rows) {
    auto arrow = std::find(row.begin(), row.end(), "=>");
    auto library = std::find(row.begin(), row.end(), "=>fpc");
    // Both markers must be found before the ranges below are built from them.
    ASSERT_NE(arrow, row.end());
    ASSERT_NE(library, row.end());
    // The note in column 0 is skipped, and the outputs after "=>fpc" are not compared, because the
    // list may differ from the library on purpose.
    std::vector<std::string> program(row.begin() + 1, arrow), expected(arrow + 1, library);
    std::string where = row[0] + ": ";
    for (const auto& f : program) where += "[" + f + "]";
    EXPECT_EQ(RunProgram(program), expected) << where;
  }
}

// Writing the empty text deletes the line: an empty value and a missing key
// are the same thing (the Pascal library keeps "name=" instead).
TEST(TMyStringList, EmptyValueDeletesTheLine) {
  tavik::TMyStringList list;
  list.SetText("a=1\r\nb=2\r\nA=3");
  // Only the first match goes, so the later "A=3" becomes the value seen under "a".
  list.SetValue("A", "");
  EXPECT_EQ(list.Text(), "b=2\r\nA=3\r\n");
  EXPECT_EQ(list.Value("a"), "3");
  // Clearing a key that does not exist must not add a line.
  list.SetValue("missing", "");
  EXPECT_EQ(list.Count(), 2);
  list.SetValue("b", "");
  list.SetValue("a", "");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Value("a"), "");
}

TEST(TMyStringList, LineAccessAndBounds) {
  tavik::TMyStringList list;
  EXPECT_EQ(list.Add("x=1"), 0);
  EXPECT_EQ(list.Add("x=2"), 1);
  list.Insert(0, "first");
  list.Put(2, "y=3");
  EXPECT_EQ(list.Get(0), "first");
  EXPECT_EQ(list.Name(1), "x");
  EXPECT_EQ(list.Name(0), "");
  // IndexOf compares the whole line, also without regard to case.
  EXPECT_EQ(list.IndexOf("Y=3"), 2);
  EXPECT_EQ(list.IndexOf("nothing"), -1);
  list.Delete(0);
  EXPECT_EQ(list.Text(), "x=1\r\ny=3\r\n");
  // Two lines are left, so index 2 is already out of range for Get and Delete.
  EXPECT_THROW(list.Get(2), std::out_of_range);
  EXPECT_THROW(list.Get(-1), std::out_of_range);
  EXPECT_THROW(list.Put(5, "z"), std::out_of_range);
  EXPECT_THROW(list.Delete(2), std::out_of_range);
  EXPECT_THROW(list.Insert(3, "z"), std::out_of_range);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

class StringListFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test runs in parallel processes out of one another's
    // folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("tavik_string_list_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    // Binary mode keeps the CR bytes visible to the comparison on platforms that translate line
    // ends.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir_;
};

TEST_F(StringListFile, SaveWritesCrLfLinesAndLoadReadsAnyBreak) {
  tavik::TMyStringList list;
  list.Add("Option=1");
  list.Add("caf\xe9=\xb5s");
  ASSERT_TRUE(list.SaveToFile(Path("a.cal")));
  EXPECT_EQ(Read(Path("a.cal")), "Option=1\r\ncaf\xe9=\xb5s\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path("a.cal.tmp")));

  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(Path("unix.txt"), std::ios::binary) << "k=v\nx=y\n";
  tavik::TMyStringList loaded;
  loaded.Add("old");
  ASSERT_TRUE(loaded.LoadFromFile(Path("unix.txt")));
  // Two lines, not three: loading replaces what the list held.
  EXPECT_EQ(loaded.Count(), 2);
  EXPECT_EQ(loaded.Value("X"), "y");
}

TEST_F(StringListFile, FailuresLeaveLinesAndFilesAlone) {
  tavik::TMyStringList list;
  list.Add("keep");
  EXPECT_FALSE(list.LoadFromFile(Path("missing.txt")));
  EXPECT_EQ(list.Text(), "keep\r\n");
  EXPECT_FALSE(list.SaveToFile(Path("no/such/folder/x.txt")));
}

}  // namespace
