#include "scratch_folder.h"
#include "self_test_records.h"
#include "sorrel/BitVector.h"
#include "sorrel/CubicHermiteInterpolation.h"
#include "sorrel/MatReal32.h"
#include "sorrel/MatReal64.h"
#include "sorrel/MathUtils.h"
#include "sorrel/SorrelException.h"
#include "sorrel/VecCplx32.h"
#include "sorrel/VecCplx64.h"
#include "sorrel/VecInt16.h"
#include "sorrel/VecInt32.h"
#include "sorrel/VecReal32.h"
#include "sorrel/VecReal64.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace Sorrel {
namespace {

using Texts = std::vector<std::string>;

Texts Concat(std::initializer_list<Texts> parts) {
  Texts all;
  for (const Texts& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const Texts kArithmetic = {"copy", "=",  "+=", "-= const", "-=", "+= const", "/=", "*= const", "*=", "/= const"};

struct MathSelfTest {
  const char* testName;
  bool (*run)(UnitTestRecorder&);
  Texts cases;
  const char* workingFile;  // "" when the self-test writes none
  friend void PrintTo(const MathSelfTest& table, std::ostream* out) { *out << table.testName; }
};

// The case tables of the math self-tests, transcribed in order.
const std::vector<MathSelfTest>& Tables() {
  static const std::vector<MathSelfTest> tables = {
      {"VecInt16", VecInt16::UnitTest,
       {"Copy Mixed", "Truncate", "Max", "Min", "Sum", "copy", "=", "+/-/= const", "+/-= const", "Import/Export",
        "Import/Dump"},
       "Vec16IntTest.dat"},
      {"VecInt32", VecInt32::UnitTest, {"Init"}, ""},
      {"VecReal32", VecReal32::UnitTest,
       Concat({{"Copy Mixed", "Truncate", "Max", "Max with window", "Min", "Sum", "Mean", "Std"},
               kArithmetic,
               {"Import/Export", "Import/Dump"}}),
       "Vec32RealTest.dat"},
      {"VecReal64", VecReal64::UnitTest,
       Concat({{"Truncate", "Max", "Max with window", "Min", "Sum", "Mean", "Std"},
               kArithmetic,
               {"Import/Export", "Import/Dump"}}),
       "Vec64RealTest.dat"},
      {"VecCplx32", VecCplx32::UnitTest,
       Concat({{"ComputeCRC32", "Copy mixed", "Truncate", "Max", "Min", "Sum", "Mean"},
               kArithmetic,
               {"Import/Export Interleave", "Import/Export", "GetReal/GetImag", "Import/Dump"}}),
       "Vec32CplxTest.dat"},
      {"VecCplx64", VecCplx64::UnitTest,
       Concat({{"Truncate", "Max", "Min", "Sum", "Mean"},
               kArithmetic,
               {"Import/Export Interleave", "Import/Export", "GetReal/GetImag", "Import/Dump"}}),
       "Vec64CplxTest.dat"},
      {"MatReal32", MatReal32::UnitTest,
       {"Copy", "Assign", "Add/Sub", "DotMul/Div", "Add/Sub const", "Mul/Div const", "Export/Import const"}, ""},
      {"MatReal64", MatReal64::UnitTest,
       {"Copy", "Assign", "Add/Sub", "Mul/Div", "Add/Sub const", "Mul/Div const", "Export/Import const",
        "Import-VecReal64"},
       ""},
      {"BitVector", BitVector::UnitTest,
       {"Validate", "Copy bit", "Copy int", "Import int", "Assign", "And/Set", "Or", "XOr/Not", "Import/Export Data",
        "Import/Export File"},
       "BitVectTest.txt"},
      {"CubicHermiteInterpolation", CubicHermiteInterpolation::UnitTest,
       {"Interpolate-I", "Interpolate-II", "Interpolate-II Real32", "Interpolate-II Scale"}, ""},
  };
  return tables;
}

class MathSelfTests : public testing::TestWithParam<MathSelfTest> {};

TEST_P(MathSelfTests, RecordsEveryCaseInOrderAndAllPass) {
  const MathSelfTest& table = GetParam();
  ScratchFolder folder("math_self_test", ScratchFolder::kEnter);
  ExpectAllCasesPassInOrder(RunAndParse(table.run), table.testName, table.cases);
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "working files are deleted";
}

INSTANTIATE_TEST_SUITE_P(All, MathSelfTests, testing::ValuesIn(Tables()),
                         [](const testing::TestParamInfo<MathSelfTest>& info) {
                           return std::string(info.param.testName);
                         });

TEST(MathUtilsSelfTest, RecordsItsVectorThenItsMatrixCasesInOrderAndAllPass) {
  ExpectAllCasesPassInOrder(
      RunAndParse(MathUtils::UnitTest),
      {{"MathUtils",
        {"Set", "Flip", "DeleteElement", "Copy-VecReal32", "Copy-VecCplx64", "Copy-VecInt32", "Copy-VecUInt32",
         "Copy-VecInt32 to VecReal64", "Copy-VecUInt32 to VecReal64", "Conj", "Append", "Abs-Real", "Abs-Cplx", "Ave",
         "Sqr-Real", "Sqr-Cplx", "Sqrt-Real", "Floor", "Ceil", "Cos", "Log10", "Log10 in-place", "PowOf2", "Pow",
         "Pow10", "Sinc VecReal32", "Sinc VecReal64", "Erf VecReal32", "Erf VecReal64", "Erf Real32", "Exp",
         "Expj -- Imaginary argument", "Diff"}},
       {"MatUtils",
        {"ToFixPoint", "Inv Real32", "Inv Real64", "Trnspose Real32", "Trnspose Real64", "Mat*Vec", "Mat*Mat",
         "Atan2"}}});
}

// A working file that cannot be created (a folder holds its name) ends the
// self-test with "error opening file"; the records made before it remain.
TEST(MathSelfTests, AnUnopenableWorkingFileEndsTheSelfTestKeepingEarlierRecords) {
  for (const MathSelfTest& table : Tables()) {
    if (!*table.workingFile) continue;
    ScratchFolder folder("math_self_test_blocked", ScratchFolder::kEnter);
    std::filesystem::create_directory(folder.path() / table.workingFile);
    const SelfTestRun run = RunAndParse(table.run);
    EXPECT_EQ(run.thrownCode, 8024) << table.testName;
    // The file case is the last of every table that has one.
    const Texts before(table.cases.begin(), table.cases.end() - 1);
    EXPECT_EQ(RecordTexts(run.records), before) << table.testName;
  }
}

}  // namespace
}  // namespace Sorrel
