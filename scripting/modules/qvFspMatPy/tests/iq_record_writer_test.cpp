#include "iq_record_writer.h"

#include <gtest/gtest.h>

TEST(RecordFileKind, LastFourCharacters) {
  struct Case {
    const char* path;
    RecordFileKind kind;
  };
  const Case cases[] = {
      {"a.csv", RecordFileKind::Csv},     {"a.CSV", RecordFileKind::Csv},   {".Csv", RecordFileKind::Csv},
      {"a.MaT", RecordFileKind::Mat},     {"a.txt", RecordFileKind::Unknown}, {"csv", RecordFileKind::Unknown},
      {"", RecordFileKind::Unknown},      {"a,csv", RecordFileKind::Unknown}, {"a.csv ", RecordFileKind::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordFileKindOf(c.path), c.kind) << c.path;
}

TEST(RecordTimeStamp, LayoutOfTheHeader) {
  std::tm t{};
  t.tm_year = 107;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 4;
  t.tm_sec = 3;
  EXPECT_EQ(RecordTimeStamp(t, 250, 'J'), "2007-03-05J 09:04:03:250:00");
  EXPECT_EQ(RecordTimeStamp(t, 0, 'C'), "2007-03-05C 09:04:03:0:00");
}
