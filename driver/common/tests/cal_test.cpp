/*
 * Builds small calibration files in temporary drive folders, creates a TCal over them and compares
 * its record with the expected entries and with each group's expected, found and missing letters.
 * Creation itself reads the files, so whatever it must see is written before Make, while later
 * steps call the Read methods again on the same object to test reloading. Files come from two
 * places: the calibration folder on a mapped drive and the SYS folder below the driver folder. The
 * self-calibration files in SYS are deleted at creation, so tests that read them write them after
 * Make.
 */
#include "driver/cal.h"

#include <gtest/gtest.h>

#include <memory>

#include "driver/cal_files.h"
#include "fake_host.h"

namespace driver {
namespace {

using testing::TempDrives;

// The fixture adds drive C but not this folder, so a test that writes no calibration file runs
// without one.
constexpr const char* kCal = "C:\\__VeskCalData__\\";

class CalTest : public ::testing::Test {
 protected:
  // Both folder names end in a slash because file names are appended to them directly. SYS has to
  // exist beforehand: WriteSys opens a plain output stream, which creates no directories.
  CalTest() {
    drives.AddDrive('C');
    driverFolder = (drives.Root() / "measdll").string() + "/";
    std::filesystem::create_directories(driverFolder + "SYS");
    programFolder = (drives.Root() / "bin").string() + "/";
    std::filesystem::create_directories(programFolder);
  }

  // Each call gives a new object over the same folders, and panel is read at the call, so a test
  // sets it first. The state 0x0102 stands for a known hardware version; tests pass 0 for version
  // 0.0. The ticks 4321 reappear as calStartTicks.
  std::unique_ptr<TCal> Make(int32_t hardwareState = 0x0102) {
    return std::make_unique<TCal>(CalHost{drives.Map(), driverFolder, programFolder, hardwareState, panel, 4321});
  }

  void WriteCal(const std::string& name, const std::string& text) { drives.WriteFile(std::string(kCal) + name, text); }
  // Binary mode keeps the line ends as given. The stream is a temporary, so the file is closed and
  // complete when the statement ends, and an existing file is replaced.
  void WriteSys(const std::string& name, const std::string& text) {
    std::ofstream(driverFolder + "SYS/" + name, std::ios::binary) << text;
  }
  bool SysExists(const std::string& name) { return std::filesystem::exists(driverFolder + "SYS/" + name); }

  TempDrives drives;
  std::string driverFolder;
  std::string programFolder;
  // Null means no front panel. The pointer is not owned: a test's PanelLink must outlive the TCal
  // made with it, so it is declared first.
  PanelLink* panel = nullptr;
};

TEST_F(CalTest, WithoutCalibrationFolderEverythingKeepsItsDefaults) {
  auto cal = Make();
  const CalRecord& r = cal->Record();
  EXPECT_EQ(r.calibrationFolder, "C:\\__VeskCalData__\\");
  EXPECT_EQ(r.hardware, "KTV5210");
  EXPECT_EQ(r.product, "KTV5210A,Real-Time Spectrum Analyzer");
  EXPECT_EQ(cal->ProductTitle(), "KTV5210A");
  EXPECT_EQ(r.startupState, 255);
  EXPECT_EQ(r.serial, "");
  EXPECT_EQ(r.acqFrameSlots, 64000u);
  EXPECT_EQ(r.maxBlockSize, 64000u);
  EXPECT_EQ(r.memoryFrameSlots, 65536u);
  EXPECT_EQ(r.calStartTicks, 4321u);
  EXPECT_EQ(r.boardTemperature, -273);
  EXPECT_EQ(r.gainCalTemperature[6], -279);
  EXPECT_EQ(r.dcOffset.front(), 127);
  EXPECT_EQ(r.iqOffsetQ.back(), 127);
  for (const auto& slots : r.gains)
    for (const GainTable& gain : slots) {
      // The defaults hold for every slot of both classes. IF attenuator entries count in halves:
      // entry 1 is 0.5 and entry 62 is 31.0.
      EXPECT_EQ(gain.calDac, 0x8000);
      EXPECT_EQ(gain.calRi, -20.0);
      EXPECT_EQ(gain.ifAtt[62], 31.0);
      EXPECT_EQ(gain.ifAtt[1], 0.5);
    }
  EXPECT_EQ(r.bbFlatness[500], 0);
  EXPECT_EQ(r.rfFlatness[1][15][100], 0);
  // With no file found, missing equals expected. A group with a single file uses "@" as its
  // letter.
  EXPECT_EQ(r.Status(CalGroup::Synthe).expected, "123");
  EXPECT_EQ(r.Status(CalGroup::Synthe).missing, "123");
  EXPECT_EQ(r.Status(CalGroup::Synthe).on, 1);
  EXPECT_EQ(r.Status(CalGroup::DcOffset).missing, "@");
  EXPECT_EQ(r.Status(CalGroup::GainWide).missing, "B123I");
  EXPECT_EQ(r.Status(CalGroup::GainNarrow).missing, "123");
  EXPECT_EQ(r.Status(CalGroup::IfFlatness).missing, "123123");  // old format, both classes
  // Five attenuator files, A to E, for each of three RF bands give fifteen letters.
  EXPECT_EQ(r.Status(CalGroup::RfFlatness).missing, "ABCDEABCDEABCDE");
  // Unlike the synthesizer group, which is on even without tables, these two are off until their
  // file is read.
  EXPECT_EQ(r.Status(CalGroup::CenterOffset).on, 0);
  EXPECT_EQ(r.Status(CalGroup::Yto).on, 0);
}

TEST_F(CalTest, FolderSearchOrders) {
  struct Case {
    bool withPanel;
    std::vector<std::pair<char, bool>> drivesWithFolder;  // letter, removable
    const char* expected;
  };
  // Without a panel D comes before E, a removable drive is passed over, and C is the fallback even
  // though it has no such folder. With a panel E comes before D, and a removable F is accepted
  // ahead of D.
  for (const Case& c : std::vector<Case>{
           {false, {{'E', false}, {'D', false}}, "D:\\__VeskCalData__\\"},
           {false, {{'F', true}, {'G', false}}, "G:\\__VeskCalData__\\"},
           {false, {{'F', true}}, "C:\\__VeskCalData__\\"},
           {true, {{'E', false}, {'D', false}}, "E:\\__VeskCalData__\\"},
           {true, {{'F', true}, {'D', false}}, "F:\\__VeskCalData__\\"},
       }) {
    // Fresh drives for each case, since a folder left from an earlier case could win the search.
    TempDrives local;
    local.AddDrive('C');
    for (auto [letter, removable] : c.drivesWithFolder) {
      local.AddDrive(letter, removable);
      std::filesystem::create_directories(local.Root() / std::string(1, letter) / "__VeskCalData__");
    }
    PanelLink link;
    TCal cal(CalHost{local.Map(), driverFolder, programFolder, 0, c.withPanel ? &link : nullptr, 0});
    EXPECT_EQ(cal.Record().calibrationFolder, c.expected);
    EXPECT_EQ(cal.CalFilePath("Option.cal"), std::string(c.expected) + "Option.cal");
  }
}

// The key less 4231 is the entry of table 1: 4231 gives 0 and 7731 gives 3500, the last. Keys 4230
// and 7732 lie just outside, and a line needs exactly four numbers. Spaces, a carriage return and
// comment lines do no harm.
TEST_F(CalTest, SynthesizerTableLinesByFrequency) {
  WriteCal("SyntheTable1.cal",
           "# factory table\n"
           "4231 = 1, 2, 3, 4\r\n"
           "7731=300,-1,16,7\n"
           "4230=9,9,9,9\n"
           "7732=9,9,9,9\n"
           "5000=1,2,3\n"
           "5001=1,2,3,4,5\n"
           "5002=a,2,3,4\n"
           "junk\n");
  // Table 2 starts at another key, so 3921 is its entry 0. The .def file in SYS fills the table,
  // but the status still counts table 2 as missing.
  WriteSys("SyntheTable2.def", "3921=5,6,7,8\n");
  auto cal = Make();
  const CalRecord& r = cal->Record();
  EXPECT_EQ(r.synthe[0][0], (std::array<uint8_t, 4>{1, 2, 3, 4}));
  // Values are cut to their low byte: 300 becomes 44 and -1 becomes 255.
  EXPECT_EQ(r.synthe[0][3500], (std::array<uint8_t, 4>{300 & 0xFF, 0xFF, 16, 7}));
  // Keys 5000 to 5002, with three numbers, five numbers and a letter, leave their entries at zero.
  for (int entry : {769, 770, 771}) EXPECT_EQ(r.synthe[0][size_t(entry)], (std::array<uint8_t, 4>{})) << entry;
  EXPECT_EQ(r.synthe[1][0], (std::array<uint8_t, 4>{5, 6, 7, 8}));
  EXPECT_EQ(r.Status(CalGroup::Synthe).found, "1");
  EXPECT_EQ(r.Status(CalGroup::Synthe).missing, "23");
}

// The upper file feeds the same table as the plain one: the first fills entry 0, the second entry
// 3500.
TEST_F(CalTest, HighBandModelsLookForTheUpperTable) {
  WriteCal("Option.cal", "Hardware=MZR460\n");
  WriteCal("SyntheTable1.cal", "4231=1,1,1,1\n");
  WriteCal("SyntheTable1H.cal", "7731=2,2,2,2\n");
  auto cal = Make();
  EXPECT_EQ(cal->Record().Status(CalGroup::Synthe).expected, "1H23");
  EXPECT_EQ(cal->Record().Status(CalGroup::Synthe).found, "1H");
  EXPECT_EQ(cal->Record().synthe[0][3500][0], 2);
  // Once the L file exists, its value is the one at entry 3500, and the status shows a small h in
  // place of the capital.
  WriteCal("SyntheTable1L.cal", "7731=3,3,3,3\n");
  cal->ReadSyntheTables();
  EXPECT_EQ(cal->Record().Status(CalGroup::Synthe).found, "1h");
  EXPECT_EQ(cal->Record().synthe[0][3500][0], 3);
}

TEST_F(CalTest, SerialFromPowerFile) {
  // The whole part of each line is a character code: 66.25 gives B and 67 gives C. A negative
  // number, a non-number and 300 add nothing.
  WriteCal("Power.cal", "66.25\n67\n-5.0\nA.1\n300.0\n");
  EXPECT_EQ(Make()->Record().serial, "BC");
}

TEST_F(CalTest, FrontPanelGivesSerialAndProduct) {
  PanelLink link;
  link.serial = "SN123";
  link.product = "KTV5210B";
  panel = &link;
  WriteCal("Option.cal", "Hardware=MZR460\nProduct=Other,x\n");
  auto cal = Make(0);
  EXPECT_EQ(cal->Record().serial, "SN123");
  EXPECT_EQ(cal->Record().product, "KTV5210B,Real-Time Signal Analyzer");
  EXPECT_EQ(cal->Record().hardware, "KTV5210");  // the panel's product decides, the file's model not
  EXPECT_EQ(cal->Record().startupState, 0);
  // An empty serial and product from the panel turn into question marks, and the startup state
  // goes from 0 to 1. The link is read again by the next Make.
  link.serial.clear();
  link.product.clear();
  cal = Make(0);
  EXPECT_EQ(cal->Record().serial, "???????");
  EXPECT_EQ(cal->Record().product, "KTV?????,Real-Time Signal Analyzer");
  EXPECT_EQ(cal->Record().startupState, 1);

  // From the product-version file the model follows the panel's product.
  std::filesystem::remove(drives.Host(std::string(kCal) + "Option.cal"));
  // This file comes into play because Option.cal was removed just before. Its Hardware line loses
  // to the panel's product, as the expected MZR410 shows.
  std::filesystem::create_directories(drives.Root() / "python" / "mzr400a" / "meassys");
  std::ofstream(drives.Root() / "python" / "mzr400a" / "meassys" / "defaultpk7.ver") << "Hardware=KTV5210\n";
  link.product = "KTV5110B";
  cal = Make(0);
  EXPECT_EQ(cal->Record().startupState, 0);
  EXPECT_EQ(cal->Record().hardware, "MZR410");
  EXPECT_EQ(cal->Record().luxEnabled, 1);
}

TEST_F(CalTest, ProductInformationFromOptionFile) {
  // The line starting with # is ignored, and "on" counts in small letters too. The Option line
  // lists keys to report: blanks around a name are dropped, Missing has no line of its own and is
  // left out, and values are shown as written.
  WriteCal("Option.cal",
           "Hardware=KTV410\n"
           "Product=KTV410A\n"
           "Copyright=(c) Someone\n"
           "#Option:LUX=Off\n"
           "Option:LUX=on\n"
           "Option:FpgaVp30=On\n"
           "Option=Option:LUX, Missing ,Option:FpgaVp30\n");
  auto cal = Make(0x0102);
  const CalRecord& r = cal->Record();
  EXPECT_EQ(r.startupState, 0);
  EXPECT_EQ(r.hardware, "KTV410");
  // A product without a comma gets the default description appended; the fixture folder's product,
  // which has one, stays as it is.
  EXPECT_EQ(r.product, "KTV410A,Real-Time Spectrum Analyzer");
  EXPECT_EQ(r.copyright, "(c) Someone");
  EXPECT_EQ(r.options, "Option:LUX,on\nOption:FpgaVp30,On");
  EXPECT_EQ(r.luxEnabled, 1);
  EXPECT_EQ(r.luxFrontPanelEnabled, 0);
  EXPECT_EQ(r.fpgaVp30, 1);
  EXPECT_EQ(r.ifAttPositive, 0);
  // One synthesizer table and one RF band on this model.
  EXPECT_EQ(r.Status(CalGroup::Synthe).expected, "1");
  EXPECT_EQ(r.Status(CalGroup::RfFlatness).expected, "ABCDE");
  // The same files with hardware state 0 give startup state 1 instead of 0.
  EXPECT_EQ(Make(0)->Record().startupState, 1);  // hardware version 0.0
}

TEST_F(CalTest, ProductVersionFileNamesTheModel) {
  struct Case {
    const char* product;
    const char* hardware;
    uint8_t lux;
  };
  std::filesystem::create_directories(drives.Root() / "python" / "mzr400a" / "meassys");
  // LUX is On in each case, so the product alone makes the difference: it also picks the model,
  // and KTV5210A and MZR460X end with LUX off.
  for (const Case& c : std::vector<Case>{{"KTV5110B,Signal", "MZR410", 1},
                                         {"Trevi 7", "KTV5210", 1},
                                         {"KTV5210A", "KTV5210", 0},
                                         {"MZR460X", "MZR460", 0}}) {
    // Opening truncates the file, so each case replaces the one before, and it is closed before
    // Make reads it.
    std::ofstream(drives.Root() / "python" / "mzr400a" / "meassys" / "defaultpk7.ver")
        << "Product=" << c.product << "\nOption:LUX=On\n";
    auto cal = Make();
    EXPECT_EQ(cal->Record().startupState, 2) << c.product;
    EXPECT_EQ(cal->Record().hardware, c.hardware) << c.product;
    EXPECT_EQ(cal->Record().luxEnabled, c.lux) << c.product;
    EXPECT_EQ(cal->Record().luxFrontPanelEnabled, c.lux) << c.product;
  }
}

TEST_F(CalTest, BasebandFlatnessEdgeFilling) {
  // Valid keys are 0 to 1023, so only 10 and 20 count. Entries below the first take its value and
  // entries above the last take the last one's; the gap from 11 to 19 stays 0, without
  // interpolation.
  WriteCal("BbFlatness.cal", "10=1.5\n20=2.5\n1024=9\n-1=9\nx=9\n15\n");
  auto cal = Make();
  const auto& t = cal->Record().bbFlatness;
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(t[size_t(i)], 1.5) << i;
  for (int i = 11; i <= 19; ++i) EXPECT_EQ(t[size_t(i)], 0) << i;
  for (int i = 20; i < 1024; ++i) EXPECT_EQ(t[size_t(i)], 2.5) << i;
  EXPECT_EQ(cal->Record().Status(CalGroup::BbFlatness).found, "@");
}

// The combination's bits select the sections 5, 10, 20 and 40, bit 0 being 5. Each section's file
// contains the flatness of setting 0 as well, so for n sections the sum has n - 1 times that table
// taken off. Combination 0 is the table of setting 0 itself.
TEST_F(CalTest, RfFlatnessCombinationsAddTheSections) {
  WriteCal("RF2Flatness0.cal", "0=1\n3500=2\n3501=99\n");
  WriteCal("RF2Flatness5.cal", "0=1.5\n");
  WriteCal("RF2Flatness10.cal", "0=3\n7=1\n");
  WriteCal("RF2Flatness20.cal", "0=-2\n");
  WriteCal("RF2Flatness40.cal", "0=10\n");
  auto cal = Make();
  const auto& t = cal->Record().rfFlatness[2];
  EXPECT_EQ(t[0][3500], 2);
  EXPECT_EQ(t[0][5], 0);  // no edge filling
  EXPECT_EQ(t[15][0], 1.5 + 3 - 2 + 10 - 3 * 1);
  // Combination 3 is sections 5 and 10: 1.5 + 3 - 1 = 3.5, written here as the base plus both
  // differences.
  EXPECT_EQ(t[3][0], 1 + 0.5 + 2);
  EXPECT_EQ(t[3][7], 1);
  // Combination 12 uses sections 20 and 40, whose files have no entry 3500: 0 + 0 - 2 = -2.
  EXPECT_EQ(t[12][3500], 2 - 2 - 2);
  EXPECT_EQ(cal->Record().Status(CalGroup::RfFlatness).found, "ABCDE");
}

TEST_F(CalTest, GainFiles) {
  // The code is the hexadecimal number after "0x", wherever that stands in the text, and the
  // suffix m means thousandths.
  WriteCal("BBGain.cal", "CALDAC=code 0x81aF\nRI=-18.5\nR0=1m\nIFATT_2.5=0.3\nIQATT_35=4\nRFATT_75=6\nIFSTEPAMP_60=7\n");
  WriteCal("RF1GainNarrow.cal", "CALDAC=8000\nRI=abc\nBBSTEPAMP_20=2\n");
  auto cal = Make();
  const GainTable& bb = cal->Record().gains[1][0];
  EXPECT_EQ(bb.calDac, 0x81AF);
  EXPECT_EQ(bb.calDacText, "code 0x81aF");
  EXPECT_EQ(bb.calRi, -18.5);
  EXPECT_DOUBLE_EQ(bb.r0, 1e-3);
  // Key 2.5 in halves is entry 5, and the file's number is taken off the nominal value: 2.5 - 0.3
  // = 2.2. The other attenuators go in steps of 5, so 35 is entry 7 and 75 is entry 15, and their
  // numbers are stored as read.
  EXPECT_DOUBLE_EQ(bb.ifAtt[5], 2.2);
  EXPECT_EQ(bb.ifAtt[6], 3.0);
  EXPECT_EQ(bb.iqAtt[7], 4);
  EXPECT_EQ(bb.rfAtt[15], 6);
  EXPECT_EQ(bb.ifStepAmp[5], 7);
  const GainTable& rf1 = cal->Record().gains[0][1];
  EXPECT_EQ(rf1.calDac, 0x8000);  // no "0x": the code stays
  EXPECT_EQ(rf1.calRi, -20.0);    // not a number: the value stays
  EXPECT_EQ(rf1.bbStepAmp[2], 2);
  EXPECT_EQ(cal->Record().Status(CalGroup::GainWide).found, "B");
  EXPECT_EQ(cal->Record().Status(CalGroup::GainNarrow).found, "1");
  // A deviation survives a reload with the same texts, not a new code.
  cal->Record().gains[1][0].gainDeviation = 0.7;
  cal->ReadGains();
  EXPECT_EQ(cal->Record().gains[1][0].gainDeviation, 0.7);
  // The changed CALDAC text resets the deviation to 0, since it belonged to the old code.
  WriteCal("BBGain.cal", "CALDAC=0x8001\nRI=-18.5\n");
  cal->ReadGains();
  EXPECT_EQ(cal->Record().gains[1][0].gainDeviation, 0);
  EXPECT_EQ(cal->Record().gains[1][0].calDac, 0x8001);
}

// The first half shows that creation deletes the files without taking their values; the second
// writes, reads back and deletes them through TCal.
TEST_F(CalTest, SelfCalibrationFilesAreDeletedAtCreationAndWrittenBack) {
  WriteSys("CenterOffset.cal", "IOffset1M=5\n");
  WriteSys("DcOffset.cal", "0=1\n");
  WriteSys("IqOffset.cal", "0=1,2\n");
  WriteSys("IfUserFlatnessWide.cal", "0=1\n");
  WriteSys("IfFineFlatnessNarrow.cal", "0=1\n");
  auto cal = Make();
  for (const char* name :
       {"CenterOffset.cal", "DcOffset.cal", "IqOffset.cal", "IfUserFlatnessWide.cal", "IfFineFlatnessNarrow.cal"})
    EXPECT_FALSE(SysExists(name)) << name;
  CalRecord& r = cal->Record();
  EXPECT_EQ(r.iOffset1M, 0);

  r.iOffset1M = 1.234;
  r.iqQOffset500k = -7;
  r.dcOffset[0] = -5;
  r.dcOffset[50] = 300;
  r.iqOffsetI[30] = 12;
  r.iqOffsetQ[30] = -13;
  cal->WriteCenterOffset();
  cal->WriteDcOffset();
  cal->WriteIqOffset();
  const std::string center = testing::ReadFile(driverFolder + "SYS/CenterOffset.cal");
  // Centre offsets are written with two decimals, so 1.234 comes back as 1.23 below.
  EXPECT_EQ(center.substr(0, 17), "IOffset1M=1.23\r\nQ");
  EXPECT_NE(center.find("IqQOffset500k=-7.00\r\n"), std::string::npos);
  // DC keys start at -30, so entry 0 is written as -30 and entry 50 as 20. IQ keys start at -10,
  // which makes entry 30 the key 20.
  const std::string dc = testing::ReadFile(driverFolder + "SYS/DcOffset.cal");
  EXPECT_EQ(dc.substr(0, 7), "-30=-5\r");
  EXPECT_NE(dc.find("\n20=300\r\n"), std::string::npos);
  EXPECT_NE(testing::ReadFile(driverFolder + "SYS/IqOffset.cal").find("\n20=12,-13\r\n"), std::string::npos);

  // Clearing the arrays first proves that the values checked below, the 127 of entry 1 included,
  // come from the read.
  r.dcOffset.fill(0);
  r.iqOffsetI.fill(0);
  cal->ReadCenterOffset();
  cal->ReadDcOffset();
  cal->ReadIqOffset();
  EXPECT_EQ(r.iOffset1M, 1.23);
  EXPECT_EQ(r.Status(CalGroup::CenterOffset).on, 1);
  EXPECT_EQ(r.dcOffset[0], -5);
  EXPECT_EQ(r.dcOffset[50], 300);
  EXPECT_EQ(r.dcOffset[1], 127);
  EXPECT_EQ(r.iqOffsetI[30], 12);
  EXPECT_EQ(r.iqOffsetQ[30], -13);
  EXPECT_EQ(r.Status(CalGroup::DcOffset).found, "@");

  cal->DeleteDcOffset();
  cal->DeleteIqOffset();
  cal->DeleteCenterOffset();
  EXPECT_FALSE(SysExists("DcOffset.cal"));
  EXPECT_FALSE(SysExists("IqOffset.cal"));
  EXPECT_FALSE(SysExists("CenterOffset.cal"));
}

TEST_F(CalTest, MalformedOffsetLinesAreSkipped) {
  auto cal = Make();
  // Written after Make, which would have deleted them. Key 21 is one past the last entry in both
  // files, and 99999 is out of range although 300 is accepted elsewhere.
  WriteSys("DcOffset.cal", "-30=99999\n-29=abc\n-28=-4\n21=1\n$A=3\n");
  WriteSys("IqOffset.cal", "-10=1\n-9=1,x\n-8=2,3\n21=1,1\n");
  cal->ReadDcOffset();
  cal->ReadIqOffset();
  const CalRecord& r = cal->Record();
  EXPECT_EQ(r.dcOffset[0], 127);
  EXPECT_EQ(r.dcOffset[1], 127);
  EXPECT_EQ(r.dcOffset[2], -4);
  EXPECT_EQ(r.dcOffset[40], 3);  // "$A" is the class library's hexadecimal 10
  EXPECT_EQ(r.iqOffsetI[0], 127);
  // A pair is taken whole or not at all: in "1,x" the valid first number is dropped as well.
  EXPECT_EQ(r.iqOffsetI[1], 127);
  EXPECT_EQ(r.iqOffsetQ[1], 127);
  EXPECT_EQ(r.iqOffsetI[2], 2);
  EXPECT_EQ(r.iqOffsetQ[2], 3);
}

TEST_F(CalTest, OcxoDacWriteKeepsTheOtherKeys) {
  WriteCal("Dac.cal", "YtoGain=1.5\nOcxoDac=100\n");
  auto cal = Make();
  EXPECT_EQ(cal->Record().ocxoDac, 100);
  EXPECT_EQ(cal->Record().ytoGain, 1.5);
  EXPECT_EQ(cal->Record().Status(CalGroup::Ocxo).on, 1);
  cal->Record().ocxoDac = 777;
  cal->WriteOcxoDac();
  // Only the OcxoDac line changes; the other line and the order stay, and line ends become CR LF.
  EXPECT_EQ(testing::ReadFile(drives.Host(std::string(kCal) + "Dac.cal")), "YtoGain=1.5\r\nOcxoDac=777\r\n");
  WriteCal("Dac.cal", "OcxoDac=70000\n");
  cal->ReadYtoYtf();
  EXPECT_EQ(cal->Record().ocxoDac, 0);  // beyond 16 bits: the default stays
  // Each read starts from the defaults, so the gain that is no longer in the file goes back to 0.
  EXPECT_EQ(cal->Record().ytoGain, 0);
}

TEST_F(CalTest, NewIfFormatCopiesTheFirstFilter) {
  // The first filter's file switches a class to the new format with six filters, A to F. Keys
  // -2048 to 2047 are entries 0 to 4095, and one point fills a whole table through the edges.
  WriteCal("If1_400FlatnessWide.cal", "0=1\n");
  WriteCal("If2_5000FlatnessWide.cal", "0=2\n");
  WriteCal("If1_400PhaseLinearityNarrow.cal", "0=5\n");  // never used
  WriteCal("If1_400FlatnessNarrow.cal", "-2048=-1\n2047=1\n");
  auto cal = Make();
  const auto& wide = cal->Record().ifFlatness[1][1];
  EXPECT_EQ(wide[0][0], 1);
  EXPECT_EQ(wide[3][4095], 1);
  EXPECT_EQ(wide[4][100], 2);
  // Filter 5 has no file and takes the first filter's table, while filter 4 keeps its own value 2.
  EXPECT_EQ(wide[5][2048], 1);
  EXPECT_EQ(cal->Record().ifFlatness[0][0][0][2048], 0);
  EXPECT_EQ(cal->Record().ifFlatness[0][1][5][0], -1);
  EXPECT_EQ(cal->Record().ifFlatness[0][1][5][4095], 1);
  // The narrow class comes first: A for it, then A and E for the wide one. Copied filters do not
  // count as found.
  EXPECT_EQ(cal->Record().Status(CalGroup::IfFlatness).found, "AAE");
  EXPECT_EQ(cal->Record().Status(CalGroup::IfFlatness).expected, "ABCDEFABCDEF");
}

TEST_F(CalTest, IfUserFlatnessFromTheSysFolder) {
  auto cal = Make();
  std::string old;
  // The old table has 1024 points, a quarter of the new 4096, so new k reads old k / 4: 3 lies at
  // 0.75 between two points, and 2045 at 511.25 is past the end and takes the last value.
  for (int k = -512; k <= 511; ++k) old += std::to_string(k) + "=" + std::to_string(k) + "e-3\n";
  WriteSys("IfFineFlatnessWide.cal", old);
  WriteSys("IfPhaseLinearityNarrow.cal", "0=8\n");
  cal->ReadIfUserFlatness();
  const auto& user = cal->Record().ifUserFlatness;
  EXPECT_DOUBLE_EQ(user[1][1][0], -0.512);            // k = -2048 at the old table's first entry
  EXPECT_DOUBLE_EQ(user[1][1][2048 + 3], 0.75e-3);     // k = 3 between old 0 and 1
  EXPECT_DOUBLE_EQ(user[1][1][2048 + 2045], 0.511);    // beyond 511: its value
  EXPECT_DOUBLE_EQ(user[0][0][2048 - 7], 8);
  EXPECT_EQ(cal->Record().Status(CalGroup::IfUserFlatness).found, "1");

  // This file in the calibration folder, not one in SYS, is what moves the user tables to the new
  // format and file names.
  WriteCal("If1_400FlatnessWide.cal", "0=1\n");
  WriteSys("IfUserFlatnessWide.cal", "5=2\n");
  cal->ReadIfUserFlatness();
  EXPECT_EQ(user[1][1][0], 2);
  EXPECT_EQ(user[1][1][4095], 2);
  EXPECT_EQ(user[0][0][2048], 0);  // the old files are not read any more
  EXPECT_EQ(cal->Record().Status(CalGroup::IfUserFlatness).found, "A");
  EXPECT_EQ(cal->Record().Status(CalGroup::IfUserFlatness).missing, "A");
  // Deletion removes the files of both formats, whichever was read last.
  cal->DeleteIfUserFlatness();
  EXPECT_FALSE(SysExists("IfUserFlatnessWide.cal"));
  EXPECT_FALSE(SysExists("IfFineFlatnessWide.cal"));
}

TEST_F(CalTest, FixtureFolder) {
  // The fixture folder is copied into the temporary drive, so the test works on its own copy and
  // leaves the test data alone.
  std::filesystem::copy(std::filesystem::path(TAVIK_TESTDATA_DIR) / "calibration" / "ktv5210" / "__VeskCalData__",
                        drives.Root() / "C" / "__VeskCalData__");
  auto cal = Make();
  const CalRecord& r = cal->Record();
  EXPECT_EQ(r.serial, "T5210-001");
  EXPECT_EQ(r.product, "KTV5210A,Test Analyzer");
  EXPECT_EQ(r.copyright, "Test fixture");
  EXPECT_EQ(r.options, "Option:LUX,Off");
  EXPECT_EQ(r.luxEnabled, 0);
  EXPECT_EQ(r.ocxoDac, 32100);
  EXPECT_DOUBLE_EQ(r.ytoOffset, -3.5e-3);
  EXPECT_EQ(r.ytfOffset, 12);
  // The generator writes entry n as n mod 64, n mod 7, n mod 251, 1 + n mod 3 every 50 MHz.
  for (int n : {0, 50, 1750, 3500})
    EXPECT_EQ(r.synthe[0][size_t(n)],
              (std::array<uint8_t, 4>{uint8_t(n % 64), uint8_t(n % 7), uint8_t(n % 251), uint8_t(1 + n % 3)}));
  // Entries between the 50 MHz points stay zero. At a point such as 3500 the rule gives 44, 0, 237
  // and 3.
  EXPECT_EQ(r.synthe[0][1], (std::array<uint8_t, 4>{}));
  EXPECT_EQ(r.gains[1][0].calDac, 0x8123);
  EXPECT_EQ(r.gains[1][0].calRi, -19.75);
  EXPECT_EQ(r.Status(CalGroup::GainWide).found, "B");
  EXPECT_EQ(r.Status(CalGroup::RfFlatness).found, "ABCDE");
  // One band has all its files; the ten letters are the five files of each of the other two bands.
  EXPECT_EQ(r.Status(CalGroup::RfFlatness).missing, "ABCDEABCDE");
  EXPECT_EQ(r.Status(CalGroup::IfFlatness).found, "112");
}

}  // namespace
}  // namespace driver
