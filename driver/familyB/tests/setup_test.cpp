/*
 * Checks the settings table end to end: text goes in through SetValue, the rules limit it and work
 * out the dependent lines, and the tests read back both the text answers and the numeric fields of
 * the setup record. The requested value stays in a User: line of its own, so the rules can start
 * from it again when another setting changes. An accepted setting raises a shared change count,
 * and a changed value also calls the abort callback. The fixture owns the records and hands their
 * addresses to each TSetup, so the setups must go before the records do.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "familyb/setup.h"
#include "object_prefix.h"
#include "tavik/eng_format.h"

namespace driver::familyb {
namespace {

// Lets the expected texts follow the formatter's spelling of small and negative numbers instead of
// fixing that spelling here.
std::string Eng(double x) { return tavik::FloatToEng(x); }

// The settings of one process over records of its own.
class SetupTest : public ::testing::Test {
 protected:
  // The prefix has to be set before a TSetup is opened, since the setup opens its shared objects
  // by name.
  void SetUp() override {
    testing::UseOwnObjectPrefix("setup");
    records_ = std::make_unique<Records>();
  }

  // The reference returned stays good when a test opens a second setup: the vector may move its
  // pointers, but the TSetup objects stay where they are on the heap.
  TSetup& Open(SetupProfile profile) {
    setups_.push_back(std::make_unique<TSetup>(
        SetupHost{&records_->setup, &records_->save, std::move(profile), [this] { ++aborts_; }}));
    return *setups_.back();
  }
  // The two limits of 1000 show up in the BlockSize range, INT,1,1000; the KTV460 profile is
  // opened with 500 and 500 and gives INT,1,500.
  TSetup& OpenMzr460(const std::string& hardware = "MZR460") {
    return Open(Mzr460SetupProfile(hardware, 1000, 1000));
  }

  // Drops the return code. GetValue empties the text for an unknown name, so here a missing line
  // and an empty one both read as "".
  static std::string Get(TSetup& s, const std::string& name) {
    std::string value;
    s.GetValue(name, value);
    return value;
  }

  // Zeroed records, so a field that a test finds filled was written by the setup or by the test
  // itself.
  struct Records {
    TSetupRecord setup{};
    TSetupRecord save{};
  };
  // Declared before setups_ and therefore destroyed after it: the setups hold plain pointers into
  // these records.
  std::unique_ptr<Records> records_;
  std::vector<std::unique_ptr<TSetup>> setups_;
  // Counts the calls of the abort callback, from every setup opened in the test.
  int aborts_ = 0;
  TSetupRecord& R() { return records_->setup; }
};

// Compares the whole table, order included, because clients can read lines by index through _0_,
// _1_ and so on. A line added to or moved in the default table has to be changed here too.
TEST_F(SetupTest, DefaultTableHoldsTheLinesInOrder) {
  TSetup& s = OpenMzr460();
  // Each setting lists its attributes first, then the applied value and the User: line. The limits
  // that depend on other settings come after all of them, and the derived frequencies and frame
  // times last. Under Trigger=Auto the trigger lists are blank and the trigger ranges carry only
  // their type, such as INT with no limits; the rule cases show them filled under Normal.
  const std::vector<std::string> expected = {
      "Band:_Items_=Cal,IQ,RF3,RF2,RF1,Baseband", "Band=RF1", "User:Band=RF1",
      "InputCoupling:_FullItems_=AC,DC", "InputCoupling=AC", "User:InputCoupling=AC",
      "FFTPoints:_Range_=INT,1024,1024", "FFTPoints:_Items_=1024", "FFTPoints=1024", "User:FFTPoints=1024",
      "CenterFrequency:_Range_=ENG,0,3.5e9", "CenterFrequency:_Step_:_Range_=ENG,0.1,100.0e6",
      "CenterFrequency:_Step_=200k", "CenterFrequency:_Unit_=Hz", "CenterFrequency=1.5G", "User:CenterFrequency=1.5G",
      "FrequencyOffset:_Range_=ENG,-100G,100G", "FrequencyOffset:_Step_:_Range_=ENG,0.1,1G",
      "FrequencyOffset:_Step_=1G", "FrequencyOffset:_Unit_=Hz", "FrequencyOffset=0", "User:FrequencyOffset=0",
      "Span:_Range_=ENG,100,15e6", "Span:_Items_=15M,10M,5M,2M,1M,500k,200k,100k,50k,20k,10k,5k,2k,1k,500,200,100",
      "Span:_Unit_=Hz", "Span=15M", "User:Span=15M",
      "ReferenceLevel:_Range_=INT,-51,30", "ReferenceLevel:_Step_:_Range_=INT,1,1", "ReferenceLevel:_Step_=1",
      "ReferenceLevel:_Unit_=dBm", "ReferenceLevel=0", "User:ReferenceLevel=0",
      "LevelOffset:_Range_=FLT,-200,200", "LevelOffset:_Step_:_Range_=FLT,1,1", "LevelOffset:_Step_=1",
      "LevelOffset:_Scroll_=0.1", "LevelOffset:_Unit_=dB", "LevelOffset=0", "User:LevelOffset=0",
      "ReferenceOsc:_Items_=Int,Ext", "ReferenceOsc=Int", "User:ReferenceOsc=Int",
      "FrameUpdate:_Items_=Max,Min", "FrameUpdate=Max", "User:FrameUpdate=Max",
      "BlockSize:_Range_=INT,1,1000", "BlockSize:_Step_:_Range_=INT,10,10", "BlockSize:_Step_=10",
      "BlockSize:_Scroll_=1", "BlockSize:_Unit_=frame", "BlockSize=1", "User:BlockSize=1",
      "TriggerSource:_FullItems_=Ext,IF,IQ", "TriggerSource=IF", "User:TriggerSource=IF",
      "Trigger:_Items_=Auto,Normal,Never", "Trigger=Auto", "User:Trigger=Auto",
      "TriggerCount:_Items_=Off,On", "TriggerCount=On", "User:TriggerCount=On",
      "TriggerTimes:_Range_=INT,1,500", "TriggerTimes:_Step_:_Range_=INT,10,10", "TriggerTimes:_Step_=10",
      "TriggerTimes:_Scroll_=1", "TriggerTimes=1", "User:TriggerTimes=1",
      "TriggerInterval:_Step_:_Range_=INT,10,10", "TriggerInterval:_Step_=10", "TriggerInterval:_Scroll_=1",
      "TriggerInterval:_Unit_=s", "TriggerInterval=60", "User:TriggerInterval=60",
      "TriggerDomain:_FullItems_=Freq,Time", "TriggerDomain=Freq", "User:TriggerDomain=Freq",
      "TriggerSlope:_FullItems_=Rise,Fall,Rise/Fall,Fall/Rise", "TriggerSlope=Rise", "User:TriggerSlope=Rise",
      "TriggerPosition:_Step_:_Range_=FLT,10,10", "TriggerPosition:_Step_=10", "TriggerPosition:_Scroll_=1",
      "TriggerPosition:_Unit_=%", "TriggerPosition=50", "User:TriggerPosition=50",
      "TriggerDelayed:_Step_:_Range_=ENG,80u,80u", "TriggerDelayed:_Step_=80u", "TriggerDelayed:_Unit_=s",
      "TriggerDelayed=0", "User:TriggerDelayed=0",
      "TriggerTimeout:_Step_:_Range_=ENG,80u,80u", "TriggerTimeout:_Step_=80u", "TriggerTimeout:_Unit_=s",
      "TriggerTimeout=0", "User:TriggerTimeout=0",
      "ADOEnable:_Items_=Off,On", "ADOEnable=On", "User:ADOEnable=On",
      "IQOEnable:_Items_=Off,On", "IQOEnable=On", "User:IQOEnable=On",
      "FrequencyReverse:_Items_=Off,On", "FrequencyReverse=Off", "User:FrequencyReverse=Off",
      "Manual:_FullItems_=Mixer,RFAtt", "Manual=Mixer", "User:Manual=Mixer",
      "RFAtt:_Unit_=dB", "RFAtt=20", "User:RFAtt=20",
      "MixerLevel:_Range_=INT,-25,-5", "MixerLevel:_Items_=-5,-10,-15,-20,-25", "MixerLevel:_Unit_=dBm Nominal",
      "MixerLevel=-25", "User:MixerLevel=-25",
      "SyntheShift:_Items_=Off,On", "SyntheShift=Off", "User:SyntheShift=Off",
      "IFTriggerLevel:_Step_:_Range_=INT,10,10", "IFTriggerLevel:_Step_=10", "IFTriggerLevel:_Scroll_=1",
      "IFTriggerLevel:_Unit_=%", "IFTriggerLevel=10", "User:IFTriggerLevel=10",
      "InternalTriggerLevel:_Step_:_Range_=INT,10,10", "InternalTriggerLevel:_Step_=10",
      "InternalTriggerLevel:_Scroll_=1", "InternalTriggerLevel:_Unit_=dBfs", "InternalTriggerLevel=-40",
      "User:InternalTriggerLevel=-40",
      "InputCoupling:_Items_=   ", "Manual:_Items_=Mixer,RFAtt", "RFAtt:_Range_=INT,20,20", "RFAtt:_Items_=20",
      "TriggerSource:_Items_=   ", "TriggerDomain:_Items_=   ", "IFTriggerLevel:_Range_=INT",
      "InternalTriggerLevel:_Range_=INT", "TriggerSlope:_Items_=   ", "TriggerPosition:_Range_=FLT",
      "TriggerTimeout:_Range_=ENG", "TriggerDelayed:_Range_=ENG", "TriggerInterval:_Range_=INT",
      "DCCenterFrequency=1.501G", "BBCenterFrequency=" + Eng(-1e6), "HwFrequencyReverse=Off", "BBSpan=15M",
      "FrameLength=" + Eng(40e-6), "UnitPeriod=" + Eng(40e-6), "FramePeriod=" + Eng(40e-6), "Nth=1",
  };
  // Guards the list above itself, so that a slip in it is told apart from a fault in the table.
  ASSERT_EQ(expected.size(), 152u);
  EXPECT_EQ(s.Table().Lines(), expected);
  EXPECT_EQ(Get(s, "_Count_"), "152");
  EXPECT_EQ(Get(s, "_0_"), expected[0]);
  // Indexes run from 0 to 151, so 152 is the first one past the end and gives an empty answer, not
  // an error text.
  EXPECT_EQ(Get(s, "_152_"), "");
  // Filling the defaults counts as the first change.
  EXPECT_EQ(s.SetupChangeCount(), 1);
  EXPECT_EQ(R().Band, kBandRf1);
  // The tuned frequency is the sum of both parts: 1.501 GHz - 1 MHz = 1.5 GHz, the default centre.
  EXPECT_DOUBLE_EQ(R().DCCenterFrequency, 1.501e9);
  EXPECT_DOUBLE_EQ(R().BBCenterFrequency, -1e6);
  EXPECT_DOUBLE_EQ(R().Span, 15e6);
  EXPECT_EQ(R().RFAtt, 20);
  EXPECT_EQ(R().Nth, 1);
  EXPECT_EQ(R().FrameUpdate, 1);
  EXPECT_EQ(R().TriggerCount, 1);
}

// One case: settings sent in order, then the answers and record fields
// expected.
struct RuleCase {
  // Shown by SCOPED_TRACE when a check of this row fails.
  const char* title;
  // Picks the KTV460 profile instead of the MZR460 one.
  bool ktv = false;
  // Sent in this order. The order matters where a later setting is limited by an earlier one, as
  // TriggerTimes is by BlockSize.
  std::vector<std::pair<std::string, std::string>> sets;
  // A plain name asks for the value after the rules, a User: name for the value requested.
  std::vector<std::pair<std::string, std::string>> answers;
  // Looks at the record where the text alone would not show the stored code or number. Left empty
  // in the other rows, so the loop tests it before the call.
  std::function<void(const TSetupRecord&)> check = nullptr;
};

// The list is static because the test takes a row's index from its address, which needs one array
// that stays in place. Among the rows, BlockSize 3 shows the part of the User: line:
// Trigger=Normal raises it to 5 while User:BlockSize stays 3, and going back to Auto gives 3
// again. Setting DCCenterFrequency shows the opposite: it has no rule, so its text changes and the
// record keeps 1.501 GHz.
const std::vector<RuleCase>& RuleCases() {
  // Some numbers traced. Span 7M takes the next lower item, 5M. TriggerDelayed goes to the nearest
  // multiple of the 40 us frame period: 100u is 2.5 periods and gives 3, 120u; 90u is 2.25 and
  // gives 2, 80u. At span 1M the timeout step is 640u, so 1m is 1.56 steps and gives 2, 1.28m. In
  // baseband a 10M span keeps the centre between 5M and 15M, so its edges stay within 0 and 20M.
  // RF2 at level 5 and mixer level -15 needs 5 + 15 = 20 dB of attenuation. KTV blocks of 50
  // frames leave 500 / 50 = 10 trigger times.
  static const std::vector<RuleCase> cases = {
      {"RF1 split", false, {{"CenterFrequency", "1.5G"}},
       {{"DCCenterFrequency", "1.501G"}, {"BBCenterFrequency", Eng(-1e6)}}},
      {"RF1 split with SyntheShift", false, {{"SyntheShift", "On"}},
       {{"DCCenterFrequency", "1.5G"}, {"BBCenterFrequency", "0"}, {"CenterFrequency", "1.5G"}}},
      {"RF1 tuning floor", false, {{"Span", "2M"}, {"CenterFrequency", "10M"}},
       {{"CenterFrequency", "16M"}, {"DCCenterFrequency", "21M"}, {"BBCenterFrequency", Eng(-5e6)}}},
      {"RF2 split", false, {{"Band", "RF2"}, {"CenterFrequency", "5G"}},
       {{"DCCenterFrequency", "1.501G"}, {"BBCenterFrequency", Eng(-1e6)}},
       [](const TSetupRecord& r) { EXPECT_EQ(r.Band, kBandRf2); }},
      {"RF3 split reverses", false, {{"Band", "RF3"}, {"CenterFrequency", "6G"}},
       {{"DCCenterFrequency", "1.5G"}, {"BBCenterFrequency", "0"}, {"HwFrequencyReverse", "On"}},
       [](const TSetupRecord& r) { EXPECT_EQ(r.HwFrequencyReverse, 1); }},
      {"IQ", false, {{"Band", "IQ"}, {"CenterFrequency", "5M"}, {"ReferenceLevel", "15"}, {"RFAtt", "40"},
                     {"MixerLevel", "-5"}},
       {{"CenterFrequency", "0"}, {"InputCoupling", "DC"}, {"ReferenceLevel", "10"}, {"RFAtt", "20"},
        {"MixerLevel", "-25"}, {"InputCoupling:_Items_", "AC,DC"}, {"Span:_Range_", "ENG,100,20e6"}}},
      {"Baseband span and centre", false, {{"Band", "Baseband"}, {"Span", "15M"}, {"CenterFrequency", "1M"}},
       {{"Span", "10M"}, {"CenterFrequency", "5M"}}},
      {"Baseband centre upper limit", false, {{"Band", "Baseband"}, {"Span", "10M"}, {"CenterFrequency", "19M"}},
       {{"CenterFrequency", "15M"}}},
      {"Baseband reference level even", false, {{"Band", "Baseband"}, {"ReferenceLevel", "-29"}},
       {{"ReferenceLevel", "-28"}, {"ReferenceLevel:_Step_", "2"}}},
      {"Mixer RF1 level 0", false, {{"ReferenceLevel", "0"}}, {{"RFAtt", "20"}}},
      {"Mixer RF1 level 7", false, {{"ReferenceLevel", "7"}}, {{"RFAtt", "28"}, {"RFAtt:_Range_", "INT,28,28"}}},
      {"Mixer RF1 level -30", false, {{"ReferenceLevel", "-30"}}, {{"RFAtt", "0"}}},
      {"Mixer RF2 mixer level", false, {{"Band", "RF2"}, {"MixerLevel", "-10"}, {"ReferenceLevel", "5"}},
       {{"MixerLevel", "-15"}, {"RFAtt", "20"}, {"ReferenceLevel:_Range_", "INT,-19,30"}}},
      {"RFAtt mode RF1", false, {{"Manual", "RFAtt"}, {"RFAtt", "7"}},
       {{"RFAtt", "8"}, {"ReferenceLevel:_Range_", "INT,-42,3"}, {"ReferenceLevel", "0"}}},
      {"RFAtt mode RF3", false, {{"Band", "RF3"}, {"Manual", "RFAtt"}, {"RFAtt", "7"}},
       {{"RFAtt", "10"}, {"RFAtt:_Items_", "50,40,30,20,10,0"}}},
      {"MixerLevel 0 requested", false, {{"MixerLevel", "0"}}, {{"MixerLevel", "-5"}}},
      {"Span 7M", false, {{"Span", "7M"}},
       {{"Span", "5M"}, {"User:Span", "7M"}, {"BBSpan", "5M"}, {"FrameLength", Eng(160e-6)},
        {"CenterFrequency:_Step_", "50k"}}},
      {"Span 7M frame update Min", false, {{"Span", "7M"}, {"FrameUpdate", "Min"}},
       {{"FrameLength", Eng(160e-6)}, {"FramePeriod", Eng(40e-6)}, {"UnitPeriod", Eng(40e-6)}}},
      {"FrameUpdate Min at 100 kHz", false, {{"Span", "100k"}, {"FrameUpdate", "Min"}},
       {{"FrameLength", Eng(6.4e-3)}, {"FramePeriod", Eng(100e-6)}}},
      {"TriggerDelayed 100u", false, {{"TriggerDelayed", "100u"}}, {{"TriggerDelayed", Eng(120e-6)}},
       [](const TSetupRecord& r) { EXPECT_NEAR(r.TriggerDelayed, 120e-6, 1e-12); }},
      {"TriggerDelayed 90u", false, {{"TriggerDelayed", "90u"}}, {{"TriggerDelayed", Eng(80e-6)}}},
      {"TriggerDelayed 1m", false, {{"TriggerDelayed", "1m"}}, {{"TriggerDelayed", Eng(1e-3)}}},
      {"TriggerDelayed 1M reads milli", false, {{"TriggerDelayed", "1M"}}, {{"TriggerDelayed", Eng(1e-3)}}},
      {"TriggerDelayed 100", false, {{"TriggerDelayed", "100"}}, {{"TriggerDelayed", "60"}}},
      {"TriggerDelayed -1", false, {{"TriggerDelayed", "-1"}}, {{"TriggerDelayed", "0"}}},
      {"TriggerTimeout step follows the period", false, {{"Span", "1M"}, {"TriggerTimeout", "1m"}},
       {{"TriggerTimeout:_Step_", Eng(640e-6)}, {"TriggerTimeout", Eng(1.28e-3)}}},
      {"BlockSize minimum follows Trigger", false, {{"Trigger", "Normal"}, {"BlockSize", "3"}},
       {{"BlockSize", "5"}, {"User:BlockSize", "3"}, {"TriggerSource:_Items_", "Ext,IF,IQ"},
        {"TriggerPosition:_Range_", "FLT,0,100"}, {"IFTriggerLevel:_Range_", "INT,1,100"}}},
      {"BlockSize back with Auto", false, {{"Trigger", "Normal"}, {"BlockSize", "3"}, {"Trigger", "Auto"}},
       {{"BlockSize", "3"}}},
      {"TriggerTimes limit", false, {{"BlockSize", "44"}, {"TriggerTimes", "1000"}}, {{"TriggerTimes", "20"}}},
      {"TriggerSource IQ offers domains", false,
       {{"Trigger", "Normal"}, {"TriggerSource", "IQ"}, {"TriggerDomain", "Time"}},
       {{"TriggerDomain:_Items_", "Freq,Time"}, {"InternalTriggerLevel:_Range_", "INT,-40,0"},
        {"TriggerSlope:_Items_", "Rise,Fall,Rise/Fall,Fall/Rise"}}},
      {"IFTriggerLevel limits", false, {{"IFTriggerLevel", "-3"}}, {{"IFTriggerLevel", "1"}}},
      {"InternalTriggerLevel limits", false, {{"InternalTriggerLevel", "1e30"}}, {{"InternalTriggerLevel", "0"}}},
      {"FrequencyOffset normalised", false, {{"FrequencyOffset", "1000"}, {"LevelOffset", "abc"}},
       {{"FrequencyOffset", "1k"}, {"LevelOffset", "0"}}},
      // Numbers that cannot be read count as the rule's default, then are limited.
      {"TriggerPosition nan", false, {{"TriggerPosition", "nan"}}, {{"TriggerPosition", "0"}}},
      {"TriggerPosition 1e99999", false, {{"TriggerPosition", "1e99999"}}, {{"TriggerPosition", "0"}}},
      {"IFTriggerLevel inf", false, {{"IFTriggerLevel", "inf"}}, {{"IFTriggerLevel", "1"}}},
      {"LevelOffset -1e99999", false, {{"LevelOffset", "-1e99999"}}, {{"LevelOffset", "0"}}},
      {"Canonical item", false, {{"trigger", "normal"}}, {{"Trigger", "Normal"}, {"User:Trigger", "Normal"}}},
      {"Band RF in lower case", false, {{"Band", "RF2"}, {"Band", "rf"}}, {{"Band", "RF1"}},
       [](const TSetupRecord& r) { EXPECT_EQ(r.Band, kBandRf1); }},
      {"Plain line", false, {{"DCCenterFrequency", "1G"}}, {{"DCCenterFrequency", "1G"}},
       [](const TSetupRecord& r) { EXPECT_DOUBLE_EQ(r.DCCenterFrequency, 1.501e9); }},
      {"Cal", false, {{"Band", "Cal"}}, {{"CenterFrequency", "50M"}, {"CenterFrequency:_Range_", "ENG,50e6,50e6"}}},
      // KTV410/KTV460.
      {"KTV default span", true, {}, {{"Span", "10M"}, {"FrameLength", Eng(80e-6)}, {"CenterFrequency:_Step_", "100k"},
                                      {"TriggerSource:_FullItems_", "Ext,IF"}, {"MixerLevel:_Items_", "-5,-15,-25"}}},
      {"KTV RF1 span", true, {{"Span", "15M"}}, {{"Span", "10M"}}},
      {"KTV baseband spans", true, {{"Band", "Baseband"}, {"Span", "15M"}}, {{"Span", "10M"}}},
      {"KTV baseband 20M", true, {{"Band", "Baseband"}, {"Span", "20M"}}, {{"Span", "20M"}}},
      {"KTV tuning floor", true, {{"Span", "2M"}, {"CenterFrequency", "5M"}},
       {{"CenterFrequency", "11M"}, {"DCCenterFrequency", "16M"}, {"BBCenterFrequency", Eng(-5e6)}}},
      {"KTV mixer levels", true, {{"MixerLevel", "-10"}, {"ReferenceLevel", "-19"}},
       {{"MixerLevel", "-15"}, {"ReferenceLevel", "-19"}, {"ReferenceLevel:_Range_", "INT,-19,30"}, {"RFAtt", "0"}}},
      {"KTV mixer level -5 gives 10 dB", true, {{"MixerLevel", "-10"}, {"ReferenceLevel", "-5"}}, {{"RFAtt", "10"}}},
      {"KTV RFAtt mode", true, {{"Manual", "RFAtt"}, {"RFAtt", "7"}}, {{"RFAtt", "10"}}},
      {"KTV baseband levels", true, {{"Band", "Baseband"}, {"ReferenceLevel", "15"}},
       {{"ReferenceLevel", "10"}, {"ReferenceLevel:_Step_", "10"}}},
      {"KTV baseband -29", true, {{"Band", "Baseband"}, {"ReferenceLevel", "-29"}}, {{"ReferenceLevel", "-20"}}},
      {"KTV block size", true, {{"BlockSize", "600"}}, {{"BlockSize", "500"}}},
      {"KTV trigger times", true, {{"BlockSize", "50"}, {"TriggerTimes", "20"}}, {{"TriggerTimes", "10"}}},
  };
  return cases;
}

// Each row starts from the defaults of a newly opened setup, so no row depends on the one before
// it.
TEST_F(SetupTest, RulesFollowTheExamples) {
  for (const RuleCase& c : RuleCases()) {
    SCOPED_TRACE(c.title);
    // Order matters: the old setups point into the old records and go first, then the prefix
    // changes so that the next setup creates its own shared objects, and only then are the records
    // replaced.
    setups_.clear();
    // The row's index makes the prefix unique. It works only because c is a reference into the
    // list; a copy would have an unrelated address.
    testing::UseOwnObjectPrefix(std::string("rules") + std::to_string(&c - RuleCases().data()));
    records_ = std::make_unique<Records>();
    TSetup& s = c.ktv ? Open(Ktv460SetupProfile("KTV460", 500, 500)) : OpenMzr460();
    // A value that the rules have to limit is still accepted with 0; only the answers below show
    // what became of it.
    for (const auto& [name, value] : c.sets) EXPECT_EQ(s.SetValue(name, value), 0) << name << "=" << value;
    for (const auto& [name, value] : c.answers) EXPECT_EQ(Get(s, name), value) << name;
    if (c.check) c.check(R());
  }
}

// Two codes are told apart: -220 for a known setting whose value is not taken, -100 for a name the
// table lacks. An item outside its list is refused, as with FFTPoints 2048, while a number outside
// a range is limited and accepted, as with BlockSize 600 on the KTV460.
TEST_F(SetupTest, RefusedRequestsChangeNothing) {
  TSetup& s = OpenMzr460();
  const auto before = s.Table().Lines();
  EXPECT_EQ(s.SetValue("Trigger", "Quick"), -220);
  EXPECT_EQ(s.SetValue("FFTPoints", "2048"), -220);
  EXPECT_EQ(s.SetValue("FFTPoints", "512"), -220);
  EXPECT_EQ(s.SetValue("Span", ""), -220);
  EXPECT_EQ(s.SetValue("IFBandWidth", "Auto"), -100);
  EXPECT_EQ(s.SetValue("Band", "Cal25M"), -220);
  // Filled beforehand to prove that a failed GetValue clears the text and does not leave the old
  // one.
  std::string value = "x";
  EXPECT_EQ(s.GetValue("NoSuchSetting", value), -100);
  EXPECT_EQ(value, "");
  EXPECT_EQ(s.Table().Lines(), before);
  // Still the 1 from opening: a refused request neither counts as a change nor aborts a run.
  EXPECT_EQ(s.SetupChangeCount(), 1);
  EXPECT_EQ(aborts_, 0);
}

// The requested-value line takes the name as the client wrote it.
TEST_F(SetupTest, RequestedValueLineTakesTheClientsSpellingOfTheName) {
  TSetup& s = OpenMzr460();
  // Both the name and the item are in lower case. The item is stored in the list's spelling,
  // Normal, but the name in the User: line stays as sent.
  ASSERT_EQ(s.SetValue("trigger", "normal"), 0);
  const auto lines = s.Table().Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "User:trigger=Normal"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "User:Trigger=Normal"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Trigger=Normal"), lines.end()) << "the rule keeps the table's name";
  // Lookup ignores case, so a client using the table's spelling still finds the line stored as
  // User:trigger.
  EXPECT_EQ(Get(s, "User:Trigger"), "Normal");
}

// An item that a client added to the list reaches the line; the record keeps
// the code it had, since the item has none.
TEST_F(SetupTest, ItemWithoutCodeIsStoredAndLeavesTheRecord) {
  TSetup& s = OpenMzr460();
  // Moves the setting off its default, so the record holds a code that a later wrong write would
  // disturb.
  ASSERT_EQ(s.SetValue("Trigger", "Normal"), 0);
  const uint8_t code = R().Trigger;
  // Taken before the list is changed, so the single abort expected below covers both requests
  // together.
  const int abortsBefore = aborts_;
  ASSERT_EQ(s.SetValue("Trigger:_Items_", "Auto,Normal,Never,Single"), 0);
  EXPECT_EQ(s.SetValue("Trigger", "single"), 0);
  EXPECT_EQ(Get(s, "Trigger"), "Single");
  EXPECT_EQ(Get(s, "User:Trigger"), "Single");
  EXPECT_EQ(R().Trigger, code);
  EXPECT_EQ(aborts_, abortsBefore + 1) << "the line changed";
}

// In Mixer mode the reference level's range text gives the lower limit the
// rule applies, on every RF band and at every mixer level of the model.
TEST_F(SetupTest, MixerModeRangeTextIsTheLimitApplied) {
  struct Model {
    bool ktv;
    std::vector<std::string> bands, mixerLevels;
  };
  // The KTV460 row has fewer bands and mixer levels because SetValue must accept every combination
  // listed here.
  for (const Model& m : {Model{false, {"RF1", "RF2", "RF3", "Cal"}, {"-5", "-10", "-15", "-20", "-25"}},
                         Model{true, {"RF1", "Cal"}, {"-5", "-15", "-25"}}}) {
    for (const std::string& band : m.bands) {
      for (const std::string& mixer : m.mixerLevels) {
        SCOPED_TRACE((m.ktv ? "KTV460 " : "MZR460 ") + band + " " + mixer);
        setups_.clear();
        // Every combination gets its own prefix, so that none attaches to shared objects named for
        // another.
        testing::UseOwnObjectPrefix("range" + band + mixer + (m.ktv ? "k" : "m"));
        records_ = std::make_unique<Records>();
        TSetup& s = m.ktv ? Open(Ktv460SetupProfile("KTV460", 500, 500)) : OpenMzr460();
        ASSERT_EQ(s.SetValue("Band", band), 0);
        ASSERT_EQ(s.SetValue("MixerLevel", mixer), 0);
        // Lies below every lower limit, so the value applied afterwards is the limit itself.
        ASSERT_EQ(s.SetValue("ReferenceLevel", "-100"), 0);
        const std::string range = Get(s, "ReferenceLevel:_Range_");
        // A starts-with test; the cut below relies on the four characters of "INT,".
        ASSERT_EQ(range.rfind("INT,", 0), 0u) << range;
        // Takes the text between the first and the second comma. In INT,-19,30 the next comma is
        // at 7, so three characters from 4 on give -19.
        const std::string low = range.substr(4, range.find(',', 4) - 4);
        EXPECT_EQ(Get(s, "ReferenceLevel"), low) << range;
        EXPECT_EQ(R().ReferenceLevel, std::stoi(low));
      }
    }
  }
}

TEST_F(SetupTest, NarrowModelOffersNoIqTrigger) {
  TSetup& s = Open(Ktv460SetupProfile("KTV460", 500, 500));
  // Normal comes first because the default table shows the list of sources blank under Auto. With
  // the list filled, refusing IQ is down to the model.
  EXPECT_EQ(s.SetValue("Trigger", "Normal"), 0);
  EXPECT_EQ(s.SetValue("TriggerSource", "IQ"), -220);
  EXPECT_EQ(Get(s, "TriggerSource:_Items_"), "Ext,IF");
  EXPECT_EQ(Get(s, "BlockSize:_Range_"), "INT,1,500");
}

TEST_F(SetupTest, FixedAnswersAndBandNames) {
  TSetup& s = OpenMzr460();
  EXPECT_EQ(Get(s, "Hardware"), "MZR460");
  EXPECT_EQ(Get(s, "Zoom:FFTType:_Items_"), "SW");
  EXPECT_EQ(Get(s, "Zoom:FFTWindow:_Items_"), "Blackman,Hamming,Rect");
  // On a model with several RF bands, plain RF is taken as RF1.
  EXPECT_EQ(s.SetValue("Band", "RF"), 0);
  EXPECT_EQ(Get(s, "Band"), "RF1");
  // Written behind the table's back: the Band answer comes from the code in the record, not from
  // the stored line, and a code without a name gives an empty text.
  R().Band = 9;
  EXPECT_EQ(Get(s, "Band"), "");
  R().Band = kBandNone;
  EXPECT_EQ(Get(s, "Band"), "None");
}

// With a single RF band the names swap roles: the list and the answer say RF, RF1 is still
// accepted, and the record holds the same code either way.
TEST_F(SetupTest, SingleRfModelNamesTheBandRf) {
  TSetup& s = OpenMzr460("MZR410");
  EXPECT_EQ(Get(s, "Band:_Items_"), "Cal,IQ,RF,Baseband");
  EXPECT_EQ(Get(s, "Band"), "RF");
  EXPECT_EQ(s.SetValue("Band", "RF1"), 0);
  EXPECT_EQ(Get(s, "Band"), "RF");
  EXPECT_EQ(R().Band, kBandRf1);
}

TEST_F(SetupTest, AcceptedChangesCountAndAbortOnlyWhenSomethingChanged) {
  TSetup& s = OpenMzr460();
  // The count goes from 1 to 2 although the span stays 15M, but there is no abort, since a run in
  // progress is not affected.
  EXPECT_EQ(s.SetValue("Span", "15M"), 0);  // accepted, nothing changed
  EXPECT_EQ(s.SetupChangeCount(), 2);
  EXPECT_EQ(aborts_, 0);
  EXPECT_EQ(s.SetValue("Span", "10M"), 0);
  EXPECT_EQ(s.SetupChangeCount(), 3);
  EXPECT_EQ(aborts_, 1);
  // Initialize is a request and not a stored setting. It takes an empty value, which Span refuses,
  // and as it changes the span back it counts and aborts.
  EXPECT_EQ(s.SetValue("Initialize", ""), 0);
  EXPECT_EQ(Get(s, "Span"), "15M");
  EXPECT_EQ(s.SetupChangeCount(), 4);
  EXPECT_EQ(aborts_, 2);
}

TEST_F(SetupTest, ChangeCountWrapsToOne) {
  TSetup& s = OpenMzr460();
  // Opens the setup's own change counter by its shared name, which works because the prefix is the
  // same.
  SharedRecord<int32_t> state("SetupState");
  *state = INT32_MAX;  // left so by another process's last change
  EXPECT_EQ(s.SetValue("ReferenceOsc", "Ext"), 0);
  // Going on from INT32_MAX gives 1, not a negative number and not 0.
  EXPECT_EQ(s.SetupChangeCount(), 1);
  EXPECT_EQ(Get(s, "ReferenceOsc"), "Ext");
}

TEST_F(SetupTest, TriggerMaskLimitsAndHardwareCopy) {
  TSetup& s = OpenMzr460();
  std::vector<double> mask(kMaskPoints, -65);
  // At a 10 MHz span the values are held between -70 and 0: 3 becomes 0, -80 becomes -70 and -65
  // stays.
  mask[1] = 3;
  mask[2] = -80;
  // Has to come before the mask: at the default 15 MHz the lower limit is -60 and would raise the
  // -65 at once.
  s.SetValue("Span", "10M");
  s.SetTriggerMask(mask.data(), kMaskPoints);
  EXPECT_EQ(R().TriggerMask[0], -65);
  // The hardware copy lies 2 below the mask, here -65 - 2 = -67, and follows it when a span change
  // raises the value.
  EXPECT_EQ(R().HwTriggerMask[0], -67);
  EXPECT_EQ(R().TriggerMask[1], 0);
  EXPECT_EQ(R().TriggerMask[2], -70);
  EXPECT_EQ(R().TriggerMaskCount, 1);
  // Back to 15 MHz: the values below -60 are raised.
  s.SetValue("Span", "15M");
  EXPECT_EQ(R().TriggerMask[0], -60);
  EXPECT_EQ(R().HwTriggerMask[0], -62);
  EXPECT_EQ(R().TriggerMaskCount, 2);
  s.SetValue("Span", "10M");
  // The lower limit falls again but -60 is already within it, so nothing changes and the count
  // stays. The earlier -65 does not come back.
  EXPECT_EQ(R().TriggerMaskCount, 2);
  // The length must be exactly kMaskPoints; one point fewer leaves the mask and its count alone.
  s.SetTriggerMask(mask.data(), kMaskPoints - 1);  // ignored
  EXPECT_EQ(R().TriggerMaskCount, 2);
  std::vector<double> out(kMaskPoints);
  s.GetTriggerMask(out.data(), kMaskPoints);
  EXPECT_EQ(out[0], -60);
  R().TriggerMaskCount = INT32_MAX;
  s.SetTriggerMask(mask.data(), kMaskPoints);
  // This counter wraps to 0, unlike the setup change count, which wraps to 1.
  EXPECT_EQ(R().TriggerMaskCount, 0);
}

TEST_F(SetupTest, SaveSlotRestoresTableAndRecord) {
  TSetup& s = OpenMzr460();
  // An empty slot must leave the defaults and the change count alone.
  s.RestoreSetup();  // never written: nothing happens
  EXPECT_EQ(Get(s, "_Count_"), "152");
  EXPECT_EQ(s.SetupChangeCount(), 1);
  EXPECT_EQ(s.SetValue("Span", "2M"), 0);
  EXPECT_EQ(s.SetValue("LevelOffset", "1.5"), 0);
  s.SaveSetup();
  // Puts other values in place first, so the 2M and 1.5 read below can only come from the saved
  // slot.
  EXPECT_EQ(s.SetValue("Initialize", ""), 0);
  EXPECT_EQ(Get(s, "Span"), "15M");
  s.RestoreSetup();
  EXPECT_EQ(Get(s, "Span"), "2M");
  EXPECT_EQ(Get(s, "LevelOffset"), "1.5");
  EXPECT_EQ(Get(s, "MixerLevel:_Unit_"), "dBm Nominal");  // a quoted item
  // The record comes back with the table, so the number agrees with the text.
  EXPECT_DOUBLE_EQ(R().Span, 2e6);
  EXPECT_EQ(Get(s, "_Count_"), "152");
}

TEST_F(SetupTest, TableThatWouldNotFitItsBlockIsRefused) {
  TSetup& s = OpenMzr460();
  // The first long text still fits. It is the total with the second that goes over, so the limit
  // is on the whole table and not on one line.
  EXPECT_EQ(s.SetValue("CenterFrequency:_Unit_", std::string(4000, 'x')), 0);
  const auto before = s.Table().Lines();
  EXPECT_EQ(s.SetValue("Span:_Unit_", std::string(4500, 'y')), -220);
  // The refusal leaves no part of the new line behind.
  EXPECT_EQ(s.Table().Lines(), before);
}

// Both setups run under one prefix and over the same records, as two clients of one driver would.
// The second attaches and takes over the settings it finds; from then on a change through either
// is seen by the other, along with the lines the rules derive from it, such as the RF2 frequency
// range.
TEST_F(SetupTest, SecondSetupSeesAndChangesTheSameSettings) {
  TSetup& first = OpenMzr460();
  TSetup& second = OpenMzr460();
  EXPECT_FALSE(second.CreatedState());
  EXPECT_EQ(Get(second, "Span"), "15M");
  EXPECT_EQ(second.SetValue("Span", "7M"), 0);
  EXPECT_EQ(Get(first, "Span"), "5M");
  EXPECT_EQ(Get(first, "User:Span"), "7M");
  EXPECT_EQ(first.SetValue("Band", "RF2"), 0);
  EXPECT_EQ(Get(second, "CenterFrequency:_Range_"), "ENG,3.5e9,6.5e9");
}

TEST_F(SetupTest, InitSetupRecordFillsCalibrationDefaults) {
  TSetup& s = OpenMzr460();
  TSetupRecord r{};
  // A mark to show that InitSetupRecord leaves the trigger mask to its caller while it fills the
  // other fields checked here.
  r.TriggerMask.fill(-5);
  const auto before = s.Table().Lines();
  s.InitSetupRecord(r);
  EXPECT_EQ(r.Band, kBandRf1);
  EXPECT_DOUBLE_EQ(r.FrameLength, 320e-6);
  EXPECT_EQ(r.Nth, 1);
  EXPECT_EQ(r.Bins, 641);
  EXPECT_EQ(r.ZoomBins, 641);
  EXPECT_EQ(r.RFAtt, 8);
  EXPECT_EQ(r.ReferenceLevel, -13);
  EXPECT_DOUBLE_EQ(r.DCCenterFrequency, 51e6);
  EXPECT_EQ(r.TriggerMask[0], -5);
  // The defaults go only into the record passed in; the live table is not touched.
  EXPECT_EQ(s.Table().Lines(), before);
}

}  // namespace
}  // namespace driver::familyb
