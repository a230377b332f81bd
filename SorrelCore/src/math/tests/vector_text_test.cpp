#include "scratch_folder.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace Sorrel {
namespace {

class VectorText : public testing::Test {
 protected:
  std::string Path(const char* name) const { return folder_.File(name); }
  std::string Write(const char* name, const std::string& content) const {
    std::ofstream(Path(name)) << content;
    return Path(name);
  }
  ScratchFolder folder_{"sorrel_text"};
};

template <typename V>
void ExpectRoundTrip(V& original, const std::string& path, float tolerance) {
  original.Dump(path.c_str(), false);
  V back;
  back.Import(path.c_str(), true);
  EXPECT_EQ(back.GetSize(), original.GetSize());
  EXPECT_TRUE(back.IsEqual(original, tolerance));
}

TEST_F(VectorText, FileDumpsReadBackIndexed) {
  VecReal32 r32(5);
  VecReal64 r64(5);
  VecCplx32 c32(5);
  VecCplx64 c64(5);
  for (int i = 0; i < 5; ++i) {
    r32[i] = 1.0f / (i + 1.0f);
    r64[i] = -1e5 / (i + 3.0);
    c32[i] = Cplx32{r32[i], -r32[i]};
    c64[i] = Cplx64{r64[i], 1e-7 * i};
  }
  ExpectRoundTrip(r32, Path("r32.txt"), 1e-7f);
  ExpectRoundTrip(r64, Path("r64.txt"), 1e-9f);
  ExpectRoundTrip(c32, Path("c32.txt"), 1e-7f);
  ExpectRoundTrip(c64, Path("c64.txt"), 1e-9f);
}

TEST_F(VectorText, PlainRecordsIgnoreLineStructure) {
  const std::string path = Write("plain.txt", "1 2\n3\n\n  4 5 6");
  VecReal64 real;
  real.Import(path.c_str(), false);
  ASSERT_EQ(real.GetSize(), 6);
  EXPECT_EQ(real[5], 6.0);
  VecCplx32 complex;
  complex.Import(path.c_str(), false);
  ASSERT_EQ(complex.GetSize(), 3);
  EXPECT_EQ(complex[1].re, 3.0f);
  EXPECT_EQ(complex[1].im, 4.0f);
}

TEST_F(VectorText, MultiColumnImportPicksOneNumberPerRecord) {
  const std::string path = Write("columns.txt", "1 2 3\n4 5 6\n");
  struct Case {
    int columns, column, size;
    float first, last;
  };
  const Case cases[] = {
      {3, 2, 2, 3, 6}, {3, 1, 2, 2, 5}, {3, 0, 2, 1, 4},
      {2, 1, 3, 2, 6}, {2, 0, 3, 1, 5}, {1, 0, 6, 1, 6}, {7, 2, 6, 1, 6},
  };
  for (const Case& c : cases) {
    VecReal32 v;
    v.Import(path.c_str(), c.columns, c.column);
    ASSERT_EQ(v.GetSize(), c.size) << c.columns << "/" << c.column;
    EXPECT_EQ(v[0], c.first) << c.columns << "/" << c.column;
    EXPECT_EQ(v.GetLastValue(), c.last) << c.columns << "/" << c.column;
  }
}

TEST_F(VectorText, ReadingStopsAtTheFirstUnreadableRecord) {
  VecReal32 v(8);
  v.Import(Write("stop.txt", "0 1.5\n1 2.5\n2 x\n3 4.5\n").c_str(), true);
  ASSERT_EQ(v.GetSize(), 2);
  EXPECT_EQ(v[1], 2.5f);
  EXPECT_EQ(v.GetCapacity(), 8);
  v.Import(Write("none.txt", "no numbers here\n").c_str(), false);
  EXPECT_EQ(v.GetSize(), 0);
  v.Import(Write("empty.txt", "").c_str(), true);
  EXPECT_EQ(v.GetSize(), 0);
}

TEST_F(VectorText, FilesThatCannotBeOpenedThrow) {
  VecReal64 v(2);
  v[0] = v[1] = 1;
  struct Case {
    const char* name;
    std::function<void()> action;
  };
  const std::string missing = Path("missing.txt");
  const std::string folder = folder_.path().string();
  const Case cases[] = {
      {"import missing", [&] { v.Import(missing.c_str(), true); }},
      {"import columns missing", [&] { v.Import(missing.c_str(), 2, 1); }},
      {"import null", [&] { v.Import(static_cast<const char*>(nullptr), false); }},
      {"dump to a folder", [&] { v.Dump(folder.c_str(), false); }},
  };
  for (const Case& c : cases) {
    try {
      c.action();
      ADD_FAILURE() << c.name << ": nothing thrown";
    } catch (const SorrelException& e) {
      EXPECT_EQ(e.code, SORREL_FILE_OPEN_ERROR) << c.name;
      EXPECT_STREQ(e.message, "error opening file") << c.name;
    }
  }
  EXPECT_EQ(v.GetSize(), 2);
}

TEST_F(VectorText, AnnouncedDumpNamesTheFile) {
  VecCplx64 v(1);
  v[0] = Cplx64{1, 2};
  const std::string path = Path("announced.txt");
  testing::internal::CaptureStdout();
  v.Dump(path.c_str(), true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n====" + path + " saved");
}

TEST(VectorConsoleDump, ShortensOnlyWhenTwiceNIsBelowTheSize) {
  VecReal32 v(12);
  for (int i = 0; i < 12; ++i) v[i] = static_cast<float>(i * 10);
  testing::internal::CaptureStdout();
  v.Dump(5);
  const std::string shortened = testing::internal::GetCapturedStdout();
  EXPECT_NE(shortened.find("\n [ 4]= 40\n.................\n [ 7]= 70"), std::string::npos) << shortened;
  EXPECT_EQ(shortened.find("[ 5]"), std::string::npos);
  EXPECT_NE(shortened.find("[11]= 110"), std::string::npos);
  testing::internal::CaptureStdout();
  v.Dump(6);
  const std::string full = testing::internal::GetCapturedStdout();
  EXPECT_EQ(full.find("....."), std::string::npos);
  EXPECT_NE(full.find("\n [ 5]= 50\n [ 6]= 60"), std::string::npos) << full;
}

}  // namespace
}  // namespace Sorrel
