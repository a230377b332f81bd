/*
 * Checks how a TCal fills its CalRecord from text files in the calibration folder, the driver's
 * SYS folder and the installed version file. The fixture builds these folders on temporary drives;
 * a test writes its files, makes a TCal and compares record fields and file lists. Files have to
 * be in place before Make, because creation reads them; a later change shows only after the
 * matching Read method is called. The last two tests cover who owns the record: one shared with a
 * second process, and one private to its TCal.
 */
#include "familyb/cal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "driver/product_info.h"
#include "fake_host.h"
#include "object_prefix.h"

namespace driver::familyb {
namespace {

using driver::testing::TempDrives;

// Windows spelling of the folder; the helpers pass it through TempDrives, which turns it into a
// path below the temporary root.
constexpr const char* kCal = "C:\\__VeskCalData__\\";

// Starts with a fixed drive C and no calibration folder on it; the first WriteCal creates the
// folder. A test that writes nothing therefore sees the values a record has at creation.
class FamilyBCalTest : public ::testing::Test {
 protected:
  // The object prefix is set before a test can make a TCal, since the record can be shared with
  // other processes.
  FamilyBCalTest() {
    driver::testing::UseOwnObjectPrefix("cal");
    drives.AddDrive('C');
    driverFolder = (drives.Root() / "measdll").string() + "/";
    std::filesystem::create_directories(driverFolder + "SYS");
    programFolder = (drives.Root() / "inst" / "bin").string() + "/";
    std::filesystem::create_directories(programFolder);
    std::filesystem::create_directories(drives.Root() / "inst" / "python");
  }

  // The 777 comes back as TemperatureTime in the record. panelTitle is handed over as it stands at
  // the call, so a test that wants the title has to set it first.
  std::unique_ptr<TCal> Make(const CalModel& model = kMzr460Cal, int32_t hardwareState = 0x0102) {
    return std::make_unique<TCal>(CalHost{drives.Map(), driverFolder, programFolder, hardwareState, 777, panelTitle},
                                  model);
  }

  void WriteCal(const std::string& name, const std::string& text) { drives.WriteFile(std::string(kCal) + name, text); }
  // Binary mode keeps the line ends exactly as the test gives them.
  void WriteSys(const std::string& name, const std::string& text) {
    std::ofstream(driverFolder + "SYS/" + name, std::ios::binary) << text;
  }
  // The path lies beside the program folder: TCal is given only inst/bin/, and the version file is
  // under inst/python.
  void WriteVersionFile(const std::string& text) {
    const auto path = drives.Root() / "inst" / "python" / "mzr400a" / "meassys";
    std::filesystem::create_directories(path);
    std::ofstream(path / "defaultpk7.ver", std::ios::binary) << text;
  }

  TempDrives drives;
  std::string driverFolder;
  std::string programFolder;
  // Empty except in the product test, which captures the title with it.
  std::function<void(const std::string&)> panelTitle;
};

// Joins the three lists as expected, loaded, missing, with a short mark for each file.
// "1H23,23,1H" says that four files were looked for, 2 and 3 were read, and 1 and its high part 1H
// were not found. A set of one file uses the mark @.
std::string Status(const CalFileStatus& s) {
  return TextOf(s.Expected) + "," + TextOf(s.Loaded) + "," + TextOf(s.Missing);
}

TEST_F(FamilyBCalTest, WithoutFolderEveryValueIsItsValueAtCreation) {
  auto cal = Make();
  const CalRecord& r = cal->Record();
  EXPECT_TRUE(cal->Created());
  EXPECT_EQ(TextOf(r.CalPath), "C:\\__VeskCalData__\\");
  EXPECT_EQ(TextOf(r.Hardware), "MZR460");
  EXPECT_EQ(TextOf(r.Product), std::string("MZR460A,") + kSignalAnalyzerFamily);
  EXPECT_EQ(TextOf(r.Copyright), kDefaultCopyright);
  EXPECT_EQ(r.StartupState, -1);
  EXPECT_EQ(r.MaxFrameSlots, 64006);
  EXPECT_EQ(r.MaxBlockSize, 64000);
  EXPECT_EQ(r.TemperatureTime, 777u);
  EXPECT_EQ(r.Temperature, -273.0);
  EXPECT_EQ(r.CalTemperature, -279.0);
  EXPECT_EQ(r.CalDacValue, 0x4000);
  EXPECT_EQ(r.CalRefLevel, -20.0);
  EXPECT_EQ(r.DcOffsetTable[0], 127);
  EXPECT_EQ(r.IqOffsetTableQ[30], 127);
  // Without a file an IF attenuation entry holds its nominal value, half its index: 62 * 0.5 = 31.
  EXPECT_EQ(r.GainIfAtt[6][62], 31.0);
  EXPECT_EQ(r.RfFlatnessSwitch.On, 1);
  EXPECT_EQ(r.RfFlatnessSwitch.Changed, 1);
  EXPECT_EQ(Status(r.SyntheTableFiles), "1H23,,1H23");
  EXPECT_EQ(Status(r.GainOffsetFiles), "B123I,,B123I");
  EXPECT_EQ(Status(r.GainOffsetAFiles), "B1,,B1");
  EXPECT_EQ(Status(r.IfFlatnessFiles), "123,,123");
  EXPECT_EQ(Status(r.RfFlatnessFiles), "1H23,,1H23");
  EXPECT_EQ(TextOf(r.RfAttFiles.Missing[4]), "ABCDE");
  EXPECT_EQ(TextOf(r.RfFineFiles.Missing[2]), "2468");
  EXPECT_EQ(Status(r.DcOffsetFiles), "@,,@");
}

// Drives are tried in letter order from C, not in the order they were added, so E wins over G. A
// removable drive is passed over even when it has the folder, and C is the fallback when no fixed
// drive has it.
TEST_F(FamilyBCalTest, FolderOnTheFirstFixedDriveFromC) {
  struct Case {
    std::vector<std::pair<char, bool>> folders;  // drive, removable
    const char* expected;
  } cases[] = {
      {{{'G', false}, {'E', false}}, "E:\\__VeskCalData__\\"},
      {{{'D', true}}, "C:\\__VeskCalData__\\"},
      {{{'D', true}, {'H', false}}, "H:\\__VeskCalData__\\"},
  };
  for (const Case& c : cases) {
    // Each case gets its own drives, so no folder of an earlier case can be found.
    TempDrives local;
    local.AddDrive('C');
    for (auto [letter, removable] : c.folders) {
      local.AddDrive(letter, removable);
      local.WriteFile(std::string(1, letter) + ":\\__VeskCalData__\\Power.cal", "1.65\n");
    }
    TCal cal(CalHost{local.Map(), driverFolder, programFolder, 0, 0, {}}, kMzr460Cal);
    EXPECT_EQ(TextOf(cal.Record().CalPath), c.expected);
    EXPECT_EQ(cal.CalFilePath("Dac.cal"), std::string(c.expected) + "Dac.cal");
  }
}

// The number after the dot is a character code: 65 gives A and 66 gives B. Lines without a dot, or
// with a negative number after it, add nothing.
TEST_F(FamilyBCalTest, SerialTakesOneCharacterPerLineAfterTheDot) {
  WriteCal("Power.cal", "1.65\r\n2.66\r\nx\r\n3.-5\r\n4\r\n");
  EXPECT_EQ(TextOf(Make()->Record().Serial), "AB");
}

// StartupState tells the source: -1 for no file, 0 for an option file, 1 for an option file that
// names a product, 2 for the version file alone. When both exist the option file wins. A product
// without a comma gets the family text appended, while "Mine,Own" stays as written. An option with
// no value line is left out, and an empty name ends the list, so "A,,B" yields only A.
TEST_F(FamilyBCalTest, ProductInformationFromEitherSource) {
  const std::string mzr = kSignalAnalyzerFamily, ktv = kSpectrumAnalyzerFamily;
  struct Case {
    const char* optionFile;   // null: none
    const char* versionFile;  // null: none
    int32_t hardwareState;
    int32_t startupState;
    std::string hardware, product, options;
  } cases[] = {
      {nullptr, "Product=KTV5110B\n", 0x0102, 2, "MZR410", "KTV5110B," + ktv, ""},
      {nullptr, "Product=Trevi X\nHardware=KTV460\n", 0x0102, 2, "KTV5210", "Trevi X," + ktv, ""},
      {"Hardware=MZR460\n", "Product=KTV5110B\n", 0x0102, 0, "MZR460", "MZR460A," + mzr, ""},
      {"Hardware=MZR410\nProduct=Mine,Own\n", nullptr, 0, 1, "MZR410", "Mine,Own", ""},
      {"Option=BasebandInput,IQInput\nIQInput=On\n", nullptr, 0x0100, 0, "MZR460", "MZR460A," + ktv, "IQInput,On"},
      {"Option=A,,B\nA=1\nB=2\n", nullptr, 1, 0, "MZR460", "MZR460A," + ktv, "A,1"},
      {nullptr, nullptr, 0x0102, -1, "MZR460", "MZR460A," + mzr, ""},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left behind. Drive C has to be added again because its
    // directory goes too.
    std::filesystem::remove_all(drives.Root() / "C");
    std::filesystem::remove_all(drives.Root() / "inst" / "python" / "mzr400a");
    drives.AddDrive('C');
    if (c.optionFile) WriteCal("Option.cal", c.optionFile);
    if (c.versionFile) WriteVersionFile(c.versionFile);
    std::string title;
    // Set before Make, since the title is reported while the TCal is being created.
    panelTitle = [&](const std::string& t) { title = t; };
    auto cal = Make(kMzr460Cal, c.hardwareState);
    const CalRecord& r = cal->Record();
    SCOPED_TRACE(c.product);
    EXPECT_EQ(r.StartupState, c.startupState);
    EXPECT_EQ(TextOf(r.Hardware), c.hardware);
    EXPECT_EQ(TextOf(r.Product), c.product);
    EXPECT_EQ(TextOf(r.Options), c.options);
    // The title is set only when one of the two files was found.
    EXPECT_EQ(title, c.startupState == -1 ? "" : ProductTitle(c.product));
    // The sum of 4 means that all four flags are on, whatever the Option list names.
    EXPECT_EQ(r.BasebandInput + r.IQInput + r.LongDataMemory + r.ExtendedTrigger, 4);
  }
}

// Cut texts leave room for the terminating zero, hence kValueText - 1. The number is taken
// separately from the text: CALDAC keeps its cut text, but its value stays at the default.
TEST_F(FamilyBCalTest, TextsLongerThanTheirFieldsAreCut) {
  WriteCal("Option.cal", "Hardware=" + std::string(100, 'H') + "\nProduct=" + std::string(400, 'P') +
                             "\nCopyright=(c)\nOption=X\nX=" + std::string(2000, 'x') + "\n");
  WriteCal("RF1Gain.cal", "CALDAC=0x" + std::string(200, '1') + "\nRI=-" + std::string(100, '1') + "\n");
  auto cal = Make();
  const CalRecord& r = cal->Record();
  EXPECT_EQ(TextOf(r.Hardware), std::string(31, 'H'));
  EXPECT_EQ(TextOf(r.Product), std::string(255, 'P'));
  EXPECT_EQ(TextOf(r.Copyright), "(c)");
  EXPECT_EQ(TextOf(r.Options).size(), 1024u);  // the longest option list
  EXPECT_EQ(TextOf(r.CalDacText).size(), kValueText - 1);
  EXPECT_EQ(r.CalDacValue, 0x4000);  // beyond 32 bits
  EXPECT_EQ(TextOf(r.CalRefLevelText).size(), kValueText - 1);
}

// File keys turn into table indices: tens for RFATT, IQATT and the step amplifiers, twos for the
// fine attenuator, halves for IFATT. RFATT_20 and RFFINEATT_4 add up in [2][2] as 1.0 + 0.5 = 1.5.
// IFATT values are subtracted from the nominal value: 0.5 - 0.1 = 0.4 and 1.5 - 0.2 = 1.3. A
// supplement such as BBGainA.cal gives combined settings directly, so 58 = 5 * 10 + 4 * 2 lands in
// [5][4], and it is read even though BBGain.cal is missing.
TEST_F(FamilyBCalTest, GainFilesWithSupplementsAndCombinedAttenuators) {
  WriteCal("RF1Gain.cal",
           "CALDAC=set 0x4a00\nRI=-25m\nR0=1.5\nIQATT_30=3\nRFATT_20=1.0\nRFFINEATT_4=0.5\n"
           "IFATT_0.5=0.1\nIFSTEPAMP_50=7\nBBSTEPAMP_20=2\n");
  WriteCal("RF2Gain.cal", "IFATT_1.5=0.2\n");
  WriteCal("BBGainA.cal", "RFATT_0=9\nRFATT_58=8\n");
  auto cal = Make();
  const CalRecord& r = cal->Record();
  EXPECT_EQ(Status(r.GainOffsetFiles), "B123I,12,B3I");
  EXPECT_EQ(Status(r.GainOffsetAFiles), "B1,B,1");
  // RF1Gain.cal fills both band 2 and band 6.
  for (int band : {2, 6}) {
    SCOPED_TRACE(band);
    EXPECT_DOUBLE_EQ(r.GainRfAtt[band][2][2], 1.5);
    EXPECT_DOUBLE_EQ(r.GainRfAtt[band][0][2], 0.5);
    EXPECT_DOUBLE_EQ(r.GainRfAtt[band][3][2], 0.5);
    EXPECT_EQ(r.GainR0[band], 1.5);
    EXPECT_EQ(r.GainIqAtt[band][3], 3.0);
    EXPECT_EQ(r.GainBbStepAmp[band][2], 2.0);
    EXPECT_EQ(r.GainIfStepAmp[band][5], 7.0);
    EXPECT_DOUBLE_EQ(r.GainIfAtt[band][1], 0.4);
  }
  EXPECT_DOUBLE_EQ(r.GainIfAtt[3][3], 1.3);
  EXPECT_EQ(r.GainIfAtt[3][4], 2.0);
  EXPECT_EQ(r.GainRfAtt[1][0][0], 9.0);
  EXPECT_EQ(r.GainRfAtt[1][5][4], 8.0);
  EXPECT_EQ(r.CalDacValue, 0x4a00);
  EXPECT_EQ(TextOf(r.CalDacText), "set 0x4a00");
  EXPECT_DOUBLE_EQ(r.CalRefLevel, -0.025);
}

// The correction belongs to the calibrator texts it was measured with, so the texts are compared,
// not the numbers. "none" leaves the DAC value at 0x4100 and still resets the correction.
TEST_F(FamilyBCalTest, NewCalibratorTextVoidsTheGainCorrection) {
  WriteCal("RF1Gain.cal", "CALDAC=0x4100\nRI=-20\n");
  auto cal = Make();
  CalRecord& r = cal->Record();
  r.GainCorrection = 0.7;
  cal->ReadGains();
  EXPECT_EQ(r.GainCorrection, 0.7);  // same texts
  WriteCal("RF1Gain.cal", "CALDAC=none\nRI=-20\n");
  cal->ReadGains();
  EXPECT_EQ(r.GainCorrection, 0.0);
  EXPECT_EQ(r.CalDacValue, 0x4100);  // no hexadecimal number: unchanged
}

TEST_F(FamilyBCalTest, Rf3FlatnessUpTo3000IsShiftedBy500) {
  std::string low, high;
  // The values run from 1 to 7, so a filled entry can't be mistaken for an unset one, which is 0.
  for (int i = 0; i <= 3000; ++i) low += std::to_string(i) + "=" + std::to_string(i % 7 + 1) + "\n";
  // The comment line names 3600; if it counted as an entry, the file would reach beyond 3000 and
  // not be shifted.
  WriteCal("RF3Flatness.cal", "# comment 3600=1\n" + low);
  WriteCal("RF3Flatness30.cal", "3001=4\n3600=5\n10=6\n");
  WriteCal("RF2Flatness.cal", "5=2\n");
  auto cal = Make();
  const CalRecord& r = cal->Record();
  // Index 0 moves to 500 and index 3000 to 3500. Rows without a file of their own take a copy of
  // row 0 after the shift, so row 1 has the value for index 1 at 501.
  const auto& row = r.RfFlatnessTable[4][0];
  EXPECT_EQ(row[499], 0.0);
  EXPECT_EQ(row[500], 1.0);
  EXPECT_EQ(row[3500], double(3000 % 7 + 1));
  EXPECT_EQ(r.RfFlatnessTable[4][1][501], 2.0);  // the copy of row 0
  EXPECT_EQ(r.RfFineFlatnessTable[4][4][3500], row[3500]);
  EXPECT_EQ(r.RfFlatnessTable[4][3][3001], 4.0);  // unshifted file
  EXPECT_EQ(r.RfFlatnessTable[4][3][10], 6.0);
  EXPECT_EQ(r.RfFlatnessTable[3][0][5], 2.0);  // RF2 never shifted
  EXPECT_EQ(TextOf(r.RfAttFiles.Loaded[4]), "C");
  EXPECT_EQ(Status(r.RfFlatnessFiles), "1H23,23,1H");
}

// The high part goes into the same row as the main file. A file for one attenuation is laid over a
// copy of row 0: row 2 has its own 3.0 at index 1 and still 1.0 from row 0 at index 0. Attenuation
// 20 is marked B, and fine attenuation 4 uses index 2.
TEST_F(FamilyBCalTest, Rf1FlatnessHighPartAndFineAttenuations) {
  WriteCal("RF1Flatness.cal", "0=1\n");
  WriteCal("RF1HFlatness.cal", "3500=2\n");
  WriteCal("RF1Flatness20.cal", "1=3\n");
  WriteCal("RF1Flatness4.cal", "2=4\n");
  auto cal = Make();
  const CalRecord& r = cal->Record();
  EXPECT_EQ(Status(r.RfFlatnessFiles), "1H23,1H,23");
  for (int band : {2, 6}) {
    EXPECT_EQ(r.RfFlatnessTable[band][0][3500], 2.0);
    EXPECT_EQ(r.RfFlatnessTable[band][2][1], 3.0);
    EXPECT_EQ(r.RfFlatnessTable[band][2][0], 1.0);
    EXPECT_EQ(r.RfFineFlatnessTable[band][2][2], 4.0);
    EXPECT_EQ(r.RfFineFlatnessTable[band][2][0], 1.0);
  }
  EXPECT_EQ(TextOf(r.RfAttFiles.Loaded[2]), "B");
  EXPECT_EQ(TextOf(r.RfFineFiles.Loaded[2]), "4");
  EXPECT_EQ(TextOf(r.RfFineFiles.Missing[2]), "268");

  // Without its high part the band keeps only row 0.
  std::filesystem::remove(drives.Host(std::string(kCal) + "RF1HFlatness.cal"));
  cal->ReadRfFlatness();
  EXPECT_EQ(Status(r.RfFlatnessFiles), "1H23,1,H23");
  EXPECT_EQ(r.RfFlatnessTable[2][0][0], 1.0);
  EXPECT_EQ(r.RfFlatnessTable[2][1][0], 0.0);
}

// Entries below the first index take the first value, and entries above the last take the last
// one. Index 801 lies past the table's end at 800 and is dropped, so -3 from index 700 fills the
// rest.
TEST_F(FamilyBCalTest, BasebandFlatnessFillsBelowAndAboveWhatTheFileGives) {
  WriteCal("BbFlatness.cal", "100=1.5\n400=2\n700=-3\n801=9\n");
  auto cal = Make();
  const CalRecord& r = cal->Record();
  EXPECT_EQ(r.BbFlatnessTable[0], 1.5);
  EXPECT_EQ(r.BbFlatnessTable[99], 1.5);
  EXPECT_EQ(r.BbFlatnessTable[400], 2.0);
  EXPECT_EQ(r.BbFlatnessTable[701], -3.0);
  EXPECT_EQ(r.BbFlatnessTable[800], -3.0);
  // No line here gives a usable entry, so the table goes back to zeros, yet the file still counts
  // as loaded.
  WriteCal("BbFlatness.cal", "x=1\n900=2\n");
  cal->ReadBbFlatness();
  EXPECT_EQ(r.BbFlatnessTable[0], 0.0);
  EXPECT_EQ(r.BbFlatnessTable[800], 0.0);
  EXPECT_EQ(Status(r.BbFlatnessFiles), "@,@,");
}

// The KTV model accepts a wider index range. There -400 is the lowest entry, so -340 lies in a gap
// and stays 0. The MZR model drops -400, which makes -300 its lowest entry, and 0.1 fills
// downwards over -340.
TEST_F(FamilyBCalTest, IfTablesUseTheModelsIndexRange) {
  WriteCal("IF2Flatness.cal", "-400=0.3\n-300=0.1\n200=0.2\n");
  WriteCal("IfPhaseLinearity.cal", "-100=1\n100=2\n");
  for (const CalModel* model : {&kMzr460Cal, &kKtv460Cal}) {
    const bool ktv = model == &kKtv460Cal;
    auto cal = Make(*model);
    const CalRecord& r = cal->Record();
    // Table position of a signed index. The index must not be below kIfTableFirst, or the cast
    // would wrap to a huge position.
    const auto at = [](int index) { return size_t(index - kIfTableFirst); };
    EXPECT_EQ(r.IfFlatnessTable[3][at(-400)], ktv ? 0.3 : 0.0);
    EXPECT_EQ(r.IfFlatnessTable[3][at(-340)], ktv ? 0.0 : 0.1);  // filled only below the lowest index
    EXPECT_EQ(r.IfFlatnessTable[3][at(300)], 0.2);
    EXPECT_EQ(r.IfFlatnessTable[3][at(400)], ktv ? 0.2 : 0.0);
    EXPECT_EQ(r.IfPhaseLinearityTable[at(ktv ? -480 : -340)], 1.0);
    EXPECT_EQ(r.IfPhaseLinearityTable[at(ktv ? 400 : 300)], 2.0);
    EXPECT_EQ(r.MaxFrameSlots, ktv ? 500 : 64006);
    EXPECT_EQ(TextOf(r.Hardware), ktv ? "KTV460" : "MZR460");
    EXPECT_EQ(Status(r.IfFlatnessFiles), "123,2,13");
  }
}

// The .def files give defaults and the .cal file replaces single entries. Table 1 starts at 4231,
// so 4232 is entry 1 and 7731 is entry 3500. Blank lines, lines without a key and lines with fewer
// than four numbers are skipped. Here the main file itself reaches 7731: the status shows a small
// h and the H file is left unread.
TEST_F(FamilyBCalTest, SynthesizerTablesWithDefaultsAndHighPart) {
  WriteSys("SyntheTable1.def", "4231=1,2,3,4\n4232=5,6,7,8\n");
  WriteSys("SyntheTable3.def", "4079=9,9,9,9\n");
  WriteCal("SyntheTable1.cal", "4232 = 261, 2 ,3,4\n\nbad\n4233=1,2,3\n7731=7,7,7,7\n");
  WriteCal("SyntheTable1H.cal", "4233=6,6,6,6\n");
  auto cal = Make();
  const CalRecord& r = cal->Record();
  EXPECT_EQ(Status(r.SyntheTableFiles), "1H23,1h,23");
  EXPECT_EQ(r.SyntheTable1[0], (SyntheEntry{1, 2, 3, 4}));
  EXPECT_EQ(r.SyntheTable1[1], (SyntheEntry{5, 2, 3, 4}));  // low 8 bits of 261
  EXPECT_EQ(r.SyntheTable1[2], (SyntheEntry{0, 0, 0, 0}));  // the high part was not read
  EXPECT_EQ(r.SyntheTable1[3500], (SyntheEntry{7, 7, 7, 7}));
  EXPECT_EQ(r.SyntheTable3[0], (SyntheEntry{9, 9, 9, 9}));
  EXPECT_EQ(r.SyntheTableSwitch.On, 1);
}

// The files exist on the drive, so their absence from all three lists shows that they were not
// even looked for.
TEST_F(FamilyBCalTest, The410ModelsLookForNoRf2OrRf3File) {
  WriteCal("Option.cal", "Hardware=MZR410\n");
  for (const char* name : {"RF2Gain.cal", "RF3Flatness.cal", "IF2Flatness.cal", "SyntheTable2.cal"})
    WriteCal(name, "1=1\n");
  auto cal = Make();
  const CalRecord& r = cal->Record();
  EXPECT_EQ(Status(r.SyntheTableFiles), "1,,1");
  EXPECT_EQ(Status(r.GainOffsetFiles), "B1I,,B1I");
  EXPECT_EQ(Status(r.IfFlatnessFiles), "1,,1");
  EXPECT_EQ(Status(r.RfFlatnessFiles), "1,,1");
  EXPECT_EQ(TextOf(r.RfAttFiles.Expected[3]), "");
  EXPECT_EQ(TextOf(r.RfAttFiles.Expected[4]), "");
  EXPECT_EQ(r.GainIfAtt[3][1], 0.5);
}

// Table positions start at the lowest index: DC offsets run from -30 to 20, IQ offsets from -10 to
// 20. An index outside the range, a value too large for its entry such as 70000, or an IQ line
// with one number leaves the default 127. Center offsets go by name and accept a suffix, so 2k is
// 2000.
TEST_F(FamilyBCalTest, OffsetFilesReadAndWritten) {
  WriteCal("DcOffset.cal", "-31=5\nabc\n-30=4\n20=70000\n");
  WriteCal("IqOffset.cal", "-10=1,2\n20=3\n0=4,5\n");
  WriteCal("CenterOffset.cal", "IqQOffset500k=1.25\nIOffset1M=2k\n");
  auto cal = Make();
  CalRecord& r = cal->Record();
  EXPECT_EQ(Status(r.DcOffsetFiles), "@,@,");
  EXPECT_EQ(r.DcOffsetTable[0], 4);
  EXPECT_EQ(r.DcOffsetTable[50], 127);
  EXPECT_EQ(r.IqOffsetTableI[0], 1);
  EXPECT_EQ(r.IqOffsetTableQ[0], 2);
  EXPECT_EQ(r.IqOffsetTableQ[10], 5);
  EXPECT_EQ(r.IqOffsetTableI[30], 127);
  EXPECT_EQ(r.CenterOffsetTable[7], 1.25);
  EXPECT_EQ(r.CenterOffsetTable[0], 2000.0);

  r.DcOffsetTable[50] = -3;
  cal->WriteDcOffset();
  const std::string written = driver::testing::ReadFile(drives.Host(std::string(kCal) + "DcOffset.cal"));
  // One line for each index from -30 to 20 makes 51.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 51);
  EXPECT_EQ(written.substr(0, 8), "-30=4\r\n-");
  EXPECT_EQ(written.substr(written.size() - 7), "20=-3\r\n");
  // Resetting the table first proves that the -3 comes back from the file.
  cal->DefaultDcOffset();
  cal->ReadDcOffset();
  EXPECT_EQ(r.DcOffsetTable[50], -3);
}

// The files are changed and then the folder is removed before the fork, so the child can get A, 9
// and 0.25 only from the record that the first TCal still holds.
TEST_F(FamilyBCalTest, SecondProcessTakesTheRecordAndReadsNoFile) {
  WriteCal("Power.cal", "1.65\n");
  WriteCal("DcOffset.cal", "0=9\n");
  auto first = Make();
  first->Record().GainCorrection = 0.25;
  WriteCal("Power.cal", "1.66\n");
  WriteCal("DcOffset.cal", "0=1\n");
  std::filesystem::remove_all(drives.Root() / "C" / "__VeskCalData__");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit code, because a failed expectation there would not reach
  // the parent's test result. _exit also skips the clean-up of the fixture it inherited, which the
  // parent still uses.
  if (child == 0) {
    // Each failed check sets its own bit, so the exit code tells which ones failed; 64 stands for
    // an exception.
    int code = 0;
    try {
      auto second = Make();
      const CalRecord& r = second->Record();
      if (second->Created()) code |= 1;
      if (TextOf(r.Serial) != "A") code |= 2;
      if (r.DcOffsetTable[30] != 9 || TextOf(r.DcOffsetFiles.Loaded) != "@") code |= 4;
      if (r.GainCorrection != 0.25) code |= 8;
    } catch (...) {
      code = 64;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The shared record is made first, so the second TCal would find it if it looked for one. Its own
// record differs in more than its place: DcOffset.cal is gone and the table holds the default 127,
// the FpgaVp30 option and Dac.cal take effect, and RF1Gain.cal fills band 1 instead of bands 2 and
// 6.
TEST_F(FamilyBCalTest, RecordInProcessMemoryForTheNewBoardSet) {
  WriteCal("DcOffset.cal", "0=9\n");
  WriteCal("Option.cal", "Option:FpgaVp30=on\n");
  WriteCal("Dac.cal", "OcxoDac=1234\nYtoGain=2\n");
  WriteCal("RF1Gain.cal", "R0=1\n");
  WriteCal("BBGain.cal", "R0=2\n");
  auto shared = Make();
  auto own = Make(kMzr460NewCal);
  const CalRecord& r = own->Record();
  EXPECT_TRUE(own->Created());
  EXPECT_NE(&r, &shared->Record());
  EXPECT_FALSE(std::filesystem::exists(drives.Host(std::string(kCal) + "DcOffset.cal")));
  EXPECT_EQ(r.DcOffsetTable[30], 127);
  EXPECT_EQ(Status(r.DcOffsetFiles), "@,,@");
  EXPECT_EQ(r.FpgaVp30, 1);
  EXPECT_EQ(shared->Record().FpgaVp30, 0);
  EXPECT_EQ(r.Lux + r.LuxFrontPanel, 2);
  EXPECT_EQ(r.OcxoDac, 1234);
  EXPECT_EQ(r.YtoGain, 2.0);
  EXPECT_EQ(r.GainR0[1], 1.0);
  EXPECT_EQ(r.GainR0[0], 2.0);
  EXPECT_EQ(r.GainR0[6], 0.0);  // no Cal copy
  EXPECT_EQ(r.MaxFrameSlots, 64000);
}

}  // namespace
}  // namespace driver::familyb
