// The loaded and simulation file sources of the data side, against a
// stand-in frame-file library that records every call.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/frame_data.h"
#include "driver/frame_file_library.h"
#include "run_session.h"

namespace {

using driver::FrameFileLibrary;
using driver::TData66;
using driver::testing::RunSession;

// Both folders end in '/' because TakeCalls appends the library's file name to them directly.
const std::string kRecorder = std::string(TAVIK_TEST_LIB_DIR) + "/recording_qvfil/";
const std::string kWithoutPeaks = std::string(TAVIK_TEST_LIB_DIR) + "/recording_qvfil_nopeaks/";

// The recorder's calls since the last clear, one a line.
std::vector<std::string> TakeCalls(const std::string& folder) {
  // RTLD_NOLOAD yields a handle only when the library is already in the process, so this reaches
  // the very instance that files_ loaded, with its record, and never a fresh empty one. The handle
  // adds a reference, which dlclose below gives back without unloading the library under test.
  void* module = dlopen((folder + "qvFilC.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_TRUE(module);
  if (!module) return {};
  auto calls = reinterpret_cast<int32_t (*)(char*, int32_t)>(dlsym(module, "RecorderCalls"));
  auto clear = reinterpret_cast<void (*)()>(dlsym(module, "RecorderClear"));
  // The call without a buffer gives the length of the text; the extra byte leaves room for a
  // terminator.
  std::string text(size_t(calls(nullptr, 0)) + 1, '\0');
  calls(text.data(), int32_t(text.size()));
  clear();
  dlclose(module);
  std::vector<std::string> lines;
  size_t start = 0;
  // A line counts only once its newline is found, so the zero bytes left at the end of the buffer
  // never become an entry.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Runs a session up to acquired frames, then puts a data object with the recorder library on top
// of it. The member order matters: data takes references into s and the address of files_, so both
// must be built before it and destroyed after it.
class FileSources : public ::testing::Test {
 protected:
  explicit FileSources(const std::string& folder = kRecorder) : folder_(folder), files_(folder) {}
  void SetUp() override {
    // A fatal failure here keeps the test body from running without a library.
    ASSERT_TRUE(files_.Loaded());
    s.run->Operate(driver::RunOperation::Start);
    // The bound of 1000 beats keeps a session that never reaches 5 from hanging the test.
    for (int beat = 0; beat < 1000 && s.Beat() != 5; ++beat) {
    }
    s.records.current.fftPoints = driver::kFftPoints;
    s.records.current.initialised = 1;
    // Taking the calls also clears them, so each test starts with an empty record.
    TakeCalls(folder_);
  }
  std::vector<std::string> Calls() { return TakeCalls(folder_); }

  std::string folder_;
  FrameFileLibrary files_;
  RunSession s;
  TData66 data{driver::FrameDataHost{*s.access, s.records, *s.cal, s.State(), s.run->Tables(),
                                     [] { return driver::testing::kRunDateTime; }, &files_}};
  std::vector<double> values = std::vector<double>(driver::kFftPoints);
  // Starts at a value that no test expects back, so a stamp that was not written shows up.
  double stamp = 99;
};

// Once a header is loaded, requests go to the file although hardware access is still open. Each
// result must be what the recorder returned, and the call list at the end shows how the arguments
// were translated on the way.
TEST_F(FileSources, LoadedFileTakesEveryRequestWithTheCallersZ) {
  int32_t begin = 7, end = 7;
  ASSERT_TRUE(data.LoadHeader(begin, end, "/data/range.iqt"));
  // Reversed frames: the range runs from 0 to 1 - ZNum.
  EXPECT_EQ(begin, 0);
  // -4 is 1 - 5, so the recorder reports a ZNum of 5. Both variables began at 7, which proves that
  // they were written.
  EXPECT_EQ(end, -4);
  EXPECT_EQ(s.State().loadedFileName, "/data/range.iqt");
  EXPECT_TRUE(s.State().simulationFileName.empty());
  EXPECT_EQ(Calls(), (std::vector<std::string>{"GetHeader 0   ", "GetHeader 0 /data/range.iqt  ZNum",
                                               "GetHeader 0 /data/range.iqt  FrameReverse"}));

  // The card is there, yet the loaded file serves; n = 3 is Z = -3.
  EXPECT_EQ(data.GetData("Active", "TimeN", 3, values.data(), stamp), 0x42u);
  EXPECT_EQ(values[0], 1.5);
  EXPECT_EQ(stamp, -7);
  std::vector<int32_t> points(5), mask(4);
  std::vector<double> low(4), high(4);
  // The limits are clipped before the library sees them: -1 and 9 are recorded as 0 and 3, while
  // the 1 and 4 after them pass unchanged.
  EXPECT_EQ(data.GetPointsWithMask("Active", "TimeAmpl", 2, -1, 9, 1, 4, points.data(), low.data(), high.data(),
                                   mask.data(), stamp),
            0x02u);
  int32_t nMin = 0, nMax = 0, nEdge = 0, nPeaks = 0, trigOut = 0, trig = 0;
  double min = 0, max = 0, edge = 0, peak = 0;
  data.GetMinMax("Active", "TimeI", 1, 0, 100, nMin, nMax, min, max);
  data.GetEdge("Active", "TimeI", 0, 5, 50, -1, 0.5, nEdge, edge);
  data.GetPeaks("Active", "TimeI", 4, 0, 10, 2, 1, &nPeaks, &peak);
  data.GetTriggerPosition("Active", 2, trigOut, trig);
  uint32_t ticks = 0;
  std::string dateTime;
  EXPECT_EQ(data.GetFrameHeader("Active", 1, ticks, dateTime), 0x180u);
  // BuildHeader and the save requests take Z itself, so -4 is passed on as it is, unlike the frame
  // number of GetData, which changes sign.
  EXPECT_EQ(data.BuildHeader("Active", -4, 0), 1500);
  // The buffer holds the 1500 characters just reported plus a terminator. Filling it with 'x'
  // makes the comparison fail if the final zero is not written.
  std::string header(1501, 'x');
  data.SaveHeaderToBuf("Active", header.data());
  EXPECT_EQ(header, std::string(1500, 'h') + '\0');
  EXPECT_EQ(data.SaveFrame("Active", -2, 0, "out.iqt"), -250);
  EXPECT_EQ(data.SaveFrame("Active", 1, 0, "out.iqt"), -200);  // refused before the library
  EXPECT_EQ(data.SaveFlatness("Active", "out.iqt"), -258);
  EXPECT_EQ(data.SaveDateTime("Active", -1, "out.iqt"), 0);
  // The expected text pins the result to exactly kMaxValueText characters.
  EXPECT_EQ(data.GetHeaderText("Active", "TimeI", "Long"), std::string(TData66::kMaxValueText, 'v'));
  EXPECT_EQ((std::vector<int32_t>{nMin, nMax, nEdge, nPeaks, trigOut, trig, int32_t(ticks)}),
            (std::vector<int32_t>{1, 2, 9, 4, 11, 12, 77}));
  EXPECT_EQ(dateTime, "2026/12/17 3:00:00");
  // The order follows the requests above. The SaveFrame that began at 1 has no entry, which proves
  // that its -200 was produced without a library call.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "GetData 0 /data/range.iqt TimeN -3",
                         "GetPointsWithMask 0 /data/range.iqt TimeAmpl -2 0 3 1 4",
                         "GetMinMax 0 /data/range.iqt TimeI -1 0 100",
                         "GetEdge 0 /data/range.iqt TimeI 0 5 50 -1 0.500000",
                         "GetPeaks 0 /data/range.iqt TimeI -4 0 10 2 1",
                         "GetTriggerPosition 0 /data/range.iqt -2",
                         "GetFrameHeader 0 /data/range.iqt -1",
                         "GetHeaderSize 0 /data/range.iqt -4 0",
                         "SaveHeaderToBuf 0 /data/range.iqt",
                         "SaveFrame 0 /data/range.iqt -2 0 out.iqt",
                         "SaveFlatness 0 /data/range.iqt out.iqt",
                         "SaveDateTime 0 /data/range.iqt -1 out.iqt",
                         "GetHeader 0 /data/range.iqt TimeI Long",
                     }));
}

// A simulation file gives way to the card, whereas a loaded file does not. Its frames are also
// addressed differently: the library gets the negated result of FrameToAddress instead of the
// negated frame number.
TEST_F(FileSources, SimulationFileServesOnlyWithoutHardwareAccess) {
  s.State().simulationFileName = "sim.iqt";
  // With the card there, the card serves.
  EXPECT_EQ(data.GetData("Active", "TimeN", 0, values.data(), stamp) & 1, 0u);
  EXPECT_TRUE(Calls().empty());
  // From here on there is no hardware access, and the same request falls through to the simulation
  // file.
  s.access->CloseWindow();
  // The expected calls are built from this address, so a negative one, for a frame that was not
  // acquired, has to stop the test first.
  const int32_t address = data.FrameToAddress(2);
  ASSERT_GE(address, 0);
  data.GetData("Active", "TimeN", 2, values.data(), stamp);
  // A frame outside the acquired range goes as 1.
  data.GetData("Active", "TimeN", -1, values.data(), stamp);
  // LoadFrames takes Z values, so its -2 and the frame number 2 above must arrive at the same
  // address.
  data.LoadFrames(0, -2);
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "GetData 0 sim.iqt TimeN " + std::to_string(-address),
                         "GetData 0 sim.iqt TimeN 1",
                         "CalcFrameMinMax 0 sim.iqt " + std::to_string(-data.FrameToAddress(0)) + " " +
                             std::to_string(-address),
                     }));
}

// The same session and data object, on a recorder that lacks the GetPeaks entry point.
class FileSourcesWithoutPeaks : public FileSources {
 protected:
  FileSourcesWithoutPeaks() : FileSources(kWithoutPeaks) {}
};

TEST_F(FileSourcesWithoutPeaks, OnlyTheMissingEntryPointFails) {
  int32_t begin = 0, end = 0;
  data.LoadHeader(begin, end, "/data/range.iqt");
  // Drops the header requests made by LoadHeader, so that the final list holds the later calls
  // alone.
  Calls();
  // With the entry point missing, GetPeaks must leave its outputs alone; -5 makes any write to
  // them visible.
  int32_t nPeaks = -5;
  double peak = -5;
  data.GetPeaks("Active", "TimeI", 0, 0, 10, 2, 1, &nPeaks, &peak);
  EXPECT_EQ(nPeaks, -5);
  EXPECT_EQ(peak, -5);
  // One missing function does not disable the library: the next request still reaches it and
  // returns its status.
  EXPECT_EQ(data.GetData("Active", "TimeN", 0, values.data(), stamp), 0x42u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"GetData 0 /data/range.iqt TimeN 0"}));
}

// Builds its own objects because the fixture insists on a loaded library.
TEST(FileSourcesWithoutLibrary, RequestsGiveTheirFailureValues) {
  RunSession s;
  FrameFileLibrary files("/no/such/folder/");
  EXPECT_FALSE(files.Loaded());
  TData66 data{driver::FrameDataHost{*s.access, s.records, *s.cal, s.State(), s.run->Tables(),
                                     [] { return driver::testing::kRunDateTime; }, &files}};
  // The name is set by hand, without LoadHeader, so the requests below choose the file source and
  // find no library behind it.
  s.State().loadedFileName = "/data/range.iqt";
  std::vector<double> values(driver::kFftPoints, 3);
  double stamp = 99;
  // The failure status is 1, and the stamp is reset to 0 rather than left at 99.
  EXPECT_EQ(data.GetData("Active", "TimeN", 0, values.data(), stamp), 1u);
  EXPECT_EQ(stamp, 0);
  EXPECT_EQ(data.SaveFrame("Active", 0, 0, "out.iqt"), -200);
  EXPECT_EQ(data.SaveHeader("Active", 0, 0, "out.iqt"), -200);
  EXPECT_EQ(data.BuildHeader("Active", 0, 0), 0);
  EXPECT_EQ(data.GetHeaderText("Active", "", "ZNum"), "");
  int32_t nMin = 0, nMax = 0;
  double min = 1, max = 1;
  data.GetMinMax("Active", "TimeI", 0, 0, 10, nMin, nMax, min, max);
  // GetMinMax overwrites its outputs on failure, here from 0 to -1 and from 1 to 0, whereas
  // GetPeaks above leaves them as they were.
  EXPECT_EQ(nMin, -1);
  EXPECT_EQ(max, 0);
}

}  // namespace
