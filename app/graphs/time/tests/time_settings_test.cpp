// The time graph's header, settings keys and transforms.

#include <gtest/gtest.h>

#include "time_fixture.h"

namespace tavik::graphs::testing {
namespace {

TEST(TimeSettings, FreshGraphHasNoActiveMarkerAndRefusesTimeKeys) {
  TimeFixture f(300, 200);
  EXPECT_EQ(f.graph->ActiveMarker(), 0);
  EXPECT_EQ(f.Value("Marker:Active"), "0");
  EXPECT_EQ(f.Value("Z"), "0");
  EXPECT_EQ(f.Value("Z:_Range_"), "INT,0,0");
  EXPECT_EQ(f.Value("Marker1:T"), "0");
  EXPECT_FALSE(f.graph->MarkerOn(1));
  EXPECT_FALSE(f.graph->MarkerOn(2));
  EXPECT_EQ(f.graph->SetMenuValue("Marker1:T", "1"), kMenuNotAvailable);
}

TEST(TimeSettings, TimeAxisGivesMarkerRangesAndSnapsToSamples) {
  TimeFixture f(300, 200);
  f.Header(1000);
  EXPECT_EQ(f.Value("Marker1:T:_Range_"), "ENG,0,999m");
  EXPECT_EQ(f.Value("Marker2:T:_Range_"), "ENG,0,999m");
  EXPECT_EQ(f.Value("Marker1:T:_Step_"), "1m");
  EXPECT_EQ(f.Value("Marker1:T:_Unit_"), "s");
  f.graph->SetMenuValue("Marker1", "On");
  EXPECT_EQ(f.graph->SetMenuValue("Marker1:T", "0.0004"), kMenuDone);
  EXPECT_EQ(f.Value("Marker1:T"), "0");
  EXPECT_EQ(f.graph->SetMenuValue("Marker1:T", "5"), kMenuDone);
  EXPECT_EQ(f.Value("Marker1:T"), "999m");
  // The readout values come from both traces at the marker's index 999.
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerX(1), 0.999);
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerY(1), 9.99);
}

TEST(TimeSettings, EmptyTimeAxisEndsChangeEarly) {
  TimeFixture f(300, 200);
  int changes = 0, menus = 0;
  f.graph->OnChange = [&](TTavikTime&) { ++changes; };
  f.graph->OnUpdateMenu = [&](TTavikGraph&) { ++menus; };
  f.Header(0);
  EXPECT_EQ(changes, 0);
  EXPECT_GE(menus, 1);
  EXPECT_EQ(f.Value("Marker1:T:_Range_"), "ENG,0,0");
  EXPECT_EQ(f.Value("Z:_Range_"), "INT,0,0");
  f.header[{1, "XNum"}] = "10";
  f.graph->Change();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.graph->Time().tNum, 10);
}

TEST(TimeSettings, FrameRangeFollowsZNumAfterChangeAndBlock) {
  TimeFixture f(300, 200);
  f.Header(100, 1, 5);
  EXPECT_EQ(f.Value("Z:_Range_"), "INT,-4,0");
  f.header[{1, "ZNum"}] = "3";
  f.graph->Block();
  EXPECT_EQ(f.Value("Z:_Range_"), "INT,-2,0");
  f.header[{1, "ZNum"}] = "5";
  f.graph->Block();
  EXPECT_EQ(f.Value("Z:_Range_"), "INT,-4,0");
  struct Case {
    const char* value;
    const char* stored;
  };
  for (const Case& c : {Case{"-7", "-4"}, Case{"3", "0"}, Case{"-2", "-2"}}) {
    f.graph->SetMenuValue("Z", c.value);
    EXPECT_EQ(f.Value("Z"), c.stored) << c.value;
  }
  EXPECT_EQ(f.graph->Z(), -2);
}

TEST(TimeSettings, MarkerKeepsItsFractionWhenTheTimeAxisChanges) {
  TimeFixture f(300, 200);
  f.Header(1001);
  f.graph->SetMenuValue("Marker1", "On");
  f.graph->SetMenuValue("Marker1:T", "0.5");
  f.header[{1, "XNum"}] = "501";
  f.graph->Change();
  EXPECT_EQ(f.graph->TToTn(f.graph->GetMarkerT(1)), 250);
}

TEST(TimeSettings, LinkedMarkerTimeFiresNoMarkerEventButIsReported) {
  TimeFixture f(300, 200);
  f.Header(1000);
  int events = 0;
  f.graph->OnMarkerTChange = [&](TTavikTime&, int) { ++events; };
  f.reported.clear();
  f.graph->SetMenuValue("Link:Marker1:T", "0.25");
  EXPECT_EQ(events, 0);
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerT(1), 0.25);
  bool seen = false;
  for (const auto& [name, value] : f.reported) seen |= name == "Marker1:T" && value == "250m";
  EXPECT_TRUE(seen);
  f.graph->SetMenuValue("Marker1:T", "0.5");
  EXPECT_EQ(events, 1);
}

TEST(TimeSettings, ToggleDeltaTwiceRestoresMarkerAndReference) {
  TimeFixture f(300, 200);
  f.Header(1000);
  f.graph->SetMenuValue("Marker1", "On");
  f.graph->SetMenuValue("Marker1:T", "0.1");
  f.graph->SetMenuValue("Marker:DeltaT", "0.3");
  EXPECT_EQ(f.graph->SetMenuValue("Marker:ToggleDelta", ""), kMenuDone);
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerT(1), 0.3);
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerT(3), 0.1);
  EXPECT_TRUE(f.graph->DeltaOn());
  f.graph->SetMenuValue("Marker:ToggleDelta", "");
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerT(1), 0.1);
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerT(3), 0.3);
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerX(3), 0.3);
  EXPECT_DOUBLE_EQ(f.graph->GetMarkerY(3), 3.0);
  // A swapped marker keeps its new place when the time axis changes.
  f.graph->SetMenuValue("Marker:ToggleDelta", "");
  f.header[{1, "XNum"}] = "2000";
  f.header[{1, "XScale"}] = "2";
  f.graph->Change();
  EXPECT_EQ(f.graph->TToTn(f.graph->GetMarkerT(1)), 600);
}

TEST(TimeSettings, SwitchingOffTheActiveMarkerHandsOver) {
  TimeFixture f(300, 200);
  f.Header(100);
  f.graph->SetMenuValue("Marker1", "On");
  f.graph->SetMenuValue("Marker2", "On");
  f.graph->SetMenuValue("Marker:Active", "2");
  f.graph->SetMenuValue("Marker2", "Off");
  EXPECT_EQ(f.graph->ActiveMarker(), 1);
  f.graph->SetMenuValue("Marker1", "Off");
  EXPECT_EQ(f.graph->ActiveMarker(), 0);
  EXPECT_EQ(f.Value("Marker:Active"), "0");
}

TEST(TimeSettings, ResultCodesOfMarkerKeys) {
  TimeFixture f(300, 200);
  f.Header(100);
  struct Case {
    const char* key;
    const char* value;
    int code;
  };
  const Case cases[] = {
      {"Marker3", "On", kMenuUnknownKey},        {"Marker:T", "0.1", kMenuNotAvailable},
      {"Marker", "On", kMenuNotAvailable},       {"Marker:DeltaMarker", "On", kMenuNotAvailable},
      {"Marker:ToggleDelta", "", kMenuNotAvailable}, {"Marker1", "Maybe", kMenuNotAccepted},
      {"NoSuchKey", "1", kMenuUnknownKey},       {"Marker2", "On", kMenuDone},
      {"Marker:T", "0.1", kMenuDone},
  };
  for (const Case& c : cases) EXPECT_EQ(f.graph->SetMenuValue(c.key, c.value), c.code) << c.key;
  EXPECT_EQ(f.Value("Marker2:T"), "100m");
}

TEST(TimeSettings, MetaKeysReadThroughMarkerOne) {
  TimeFixture f(300, 200);
  f.Header(1000);
  std::string value;
  EXPECT_EQ(f.graph->GetMenuValue("Marker2:T:_Range_", value), kMenuDone);
  EXPECT_EQ(value, "ENG,0,999m");
  EXPECT_EQ(f.graph->SetMenuValue("Marker2:T:_Step_", "5m"), kMenuDone);
  EXPECT_EQ(f.graph->Settings().Value("Marker2:T:_Step_"), "5m");
  EXPECT_EQ(f.Value("Marker2:T:_Step_"), "1m");
  f.graph->SetMenuValue("Marker:DeltaT:_Step_", "2m");
  EXPECT_EQ(f.Value("Marker:DeltaT:_Step_"), "2m");
  EXPECT_EQ(f.Value("Marker2:_Items_"), "Off,On");
  EXPECT_EQ(f.graph->GetMenuValue("Marker:X", value), kMenuNotAvailable);
  EXPECT_EQ(f.graph->GetMenuValue("Marker3:X", value), kMenuUnknownKey);
}

TEST(TimeSettings, TimeIndexIsLimitedAndClipped) {
  TimeFixture f(300, 200);
  f.Header(1000);
  EXPECT_EQ(f.graph->TToTnFree(0.0005), 0);  // ties go to the even index
  EXPECT_EQ(f.graph->TToTnFree(0.0015), 2);
  EXPECT_EQ(f.graph->TToTnFree(1e300), 1073741823);
  EXPECT_EQ(f.graph->TToTnFree(-1e300), -1073741823);
  EXPECT_EQ(f.graph->TToTn(2), 999);
  EXPECT_EQ(f.graph->TToTn(-2), 0);
  EXPECT_DOUBLE_EQ(f.graph->TnToT(500), 0.5);
}

TEST(TimeSettings, SquareMappingCentresTheSquare) {
  TimeFixture f(300, 200);
  f.Header(100);
  f.graph->SetMenuValue("Scale:Square", "On");
  // X from -1 over 2, Y from 0 over 10.
  EXPECT_EQ(f.graph->XToXp(-1), 50);
  EXPECT_EQ(f.graph->XToXp(1 - 1e-9), 249);
  EXPECT_EQ(f.graph->YToYp(0), 199);
  EXPECT_EQ(f.graph->YToYp(10 - 1e-9), 0);
  f.Resize(200, 300);
  EXPECT_EQ(f.graph->XToXp(-1), 0);
  EXPECT_EQ(f.graph->XToXp(1 - 1e-9), 199);
  EXPECT_EQ(f.graph->YToYp(0), 249);
  EXPECT_EQ(f.graph->YToYp(10 - 1e-9), 50);
  f.graph->SetMenuValue("Scale:Square", "Off");
  EXPECT_EQ(f.graph->YToYp(0), 299);
  EXPECT_EQ(f.graph->XToXp(10), 399);    // clipped to 2 W - 1
  EXPECT_EQ(f.graph->XToXp(-10), -200);  // and to -W
  EXPECT_EQ(f.graph->XToXp(1e12), 0);    // the floor does not fit 32 bits
}

}  // namespace
}  // namespace tavik::graphs::testing
