/*
 * Checks the report code from the bottom up: the checksum rule, the default report, the reader's
 * varints, floats and texts, and then whole reports through ProbeDecoder. Expected bytes and
 * offsets are written out as constants, so a change of layout or rounding shows here. Decoder
 * tests set value to 99 before a call, which proves that the decoder assigned it, even when the
 * result is zero.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "probe_report.h"
#include "report_builders.h"

namespace tarnwick {
namespace {

using test::DescriptorReport;
using test::InBuffer;

TEST(ProbeChecksum, FollowsTheRotateAndAddRule) {
  // s = b + rotl8(s): 0x80 -> 0x80; then 0x01 + rotl8(0x80) = 0x01 + 0x01 = 0x02.
  const uint8_t bytes[] = {0x80, 0x01};
  EXPECT_EQ(ProbeChecksum(bytes, 2), 0x02);
  // The check byte brings the sum to zero: the sum so far is 0x02, rotated 0x04, and 0xFC + 0x04 =
  // 0x100, which is 0 in eight bits.
  uint8_t withCheck[] = {0x80, 0x01, 0};
  withCheck[2] = ProbeCheckByte(withCheck, 2);
  EXPECT_EQ(withCheck[2], 0xFC);
  EXPECT_EQ(ProbeChecksum(withCheck, 3), 0);
  EXPECT_EQ(ProbeChecksum(nullptr, 0), 0);
}

TEST(BuildDefaultReport, WritesTheDefaultProbeWithItsCheckByte) {
  uint8_t attached[kDefaultReportSize], detached[kDefaultReportSize];
  BuildDefaultReport(attached, kChannelA, kAttachedState);
  BuildDefaultReport(detached, kChannelA, kDetachedState);
  EXPECT_EQ(attached[44], 0xFF);
  EXPECT_EQ(detached[44], 0xF0);
  EXPECT_EQ(ProbeChecksum(attached + 2, 43), 0);
  EXPECT_EQ(ProbeChecksum(detached + 2, 43), 0);
  // The third text starts at 35: the texts begin at 24, "dB" takes 3 bytes and "Default" takes 8,
  // zeros included.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(detached) + 35), "Detached");
  EXPECT_EQ(detached[45], 0);
}

// The two values count only when readable is true.
struct VarintCase {
  std::vector<uint8_t> bytes;
  bool readable;
  int32_t signedValue;
  uint32_t unsignedValue;
};

TEST(DescriptorReader, ReadsVarintsOfUpToFourGroups) {
  // Each byte gives seven bits, lowest group first, and a set top bit announces another byte. The
  // signed reading extends the highest bit of the last group: 0x40 has bit 6 set, so it is 64 -
  // 128 = -64, while 0x2C has it clear and stays 44.
  const VarintCase cases[] = {
      {{0x2C}, true, 44, 44},
      {{0x40}, true, -64, 64},
      {{0x7F}, true, -1, 127},
      {{0x80, 0x01}, true, 128, 128},
      {{0xFF, 0x7F}, true, -1, 16383},
      {{0x80, 0x80, 0x80, 0x01}, true, 1 << 21, 1u << 21},
      {{0xFF, 0xFF, 0xFF, 0x7F}, true, -1, (1u << 28) - 1},
      {{0x80, 0x80, 0x80, 0x80, 0x01}, false, 0, 0},  // a fifth group
      {{0x80}, false, 0, 0},                          // past the end
      {{}, false, 0, 0},
  };
  for (const VarintCase& c : cases) {
    // Two readers over the same bytes, because a successful read moves the cursor.
    DescriptorReader forSigned(c.bytes.data(), c.bytes.size());
    DescriptorReader forUnsigned(c.bytes.data(), c.bytes.size());
    int32_t s = 0;
    uint32_t u = 0;
    ASSERT_EQ(forSigned.ReadSignedVarint(s), c.readable) << ::testing::PrintToString(c.bytes);
    ASSERT_EQ(forUnsigned.ReadUnsignedVarint(u), c.readable);
    if (c.readable) {
      EXPECT_EQ(s, c.signedValue) << ::testing::PrintToString(c.bytes);
      EXPECT_EQ(u, c.unsignedValue);
      uint8_t next = 0;
      EXPECT_FALSE(forSigned.ReadByte(next));  // the whole varint was taken
    } else {
      uint8_t first = 0;
      EXPECT_EQ(forSigned.ReadByte(first), !c.bytes.empty());  // the cursor did not move
    }
  }
  // The groups add up as 127 + 127 * 128 + 3 * 16384, the largest value a uint16_t holds.
  const uint8_t wide[] = {0xFF, 0xFF, 0x03};  // 65535
  DescriptorReader reader(wide, 3);
  uint16_t narrow = 0;
  ASSERT_TRUE(reader.ReadUnsignedVarint(narrow));
  EXPECT_EQ(narrow, 65535);
}

TEST(DescriptorReader, ReadsFloatsAndTextsOnlyInsideTheRange) {
  const uint8_t bytes[] = {0x00, 0x00, 0x80, 0x3F, 'd', 'B', 0, 'x', 'y'};
  DescriptorReader reader(bytes, sizeof bytes);
  float value = 0;
  ASSERT_TRUE(reader.ReadFloat(value));
  EXPECT_EQ(value, 1.0f);
  const char* text = reader.ReadText();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "dB");
  EXPECT_EQ(reader.ReadText(), nullptr);  // "xy" has no zero byte before the end
  EXPECT_FALSE(reader.ReadFloat(value));
  // Both failed reads above left the cursor where it was, so the next byte is still the 'x' after
  // the text "dB".
  uint8_t b = 0;
  ASSERT_TRUE(reader.ReadByte(b));
  EXPECT_EQ(b, 'x');
}

struct OffsetCase {
  float amplScale;
  const char* text;
};

// The scales 0 and -1 still expect a zero checksum status and filled fields, because the scale is
// judged only after the checksum and the decoding have succeeded. The leading space in " 6.02"
// comes from the minimum width of five; "-20.00" is longer and gets none.
TEST(ProbeDecoder, GivesTheAmplitudeOffsetOfAValidDescriptor) {
  const OffsetCase cases[] = {
      {0.1f, "-20.00"}, {1.0f, " 0.00"}, {2.0f, " 6.02"}, {20.0f, "26.02"},
      // No logarithm: counted as a failed decode, 0 dB.
      {0.0f, " 0.00"}, {-1.0f, " 0.00"},
  };
  RelayLog log(false);
  ProbeDecoder decoder(log);
  for (const OffsetCase& c : cases) {
    std::vector<uint8_t> report = InBuffer(DescriptorReport(kChannelA, c.amplScale));
    char channel = 0;
    float value = 99;
    decoder.DecodeProbeReport(report.data(), channel, value);
    EXPECT_EQ(channel, kChannelA);
    EXPECT_EQ(FormatAmplOffset(value), c.text) << c.amplScale;
    const ProbeDescriptor* descriptor = decoder.Descriptor(kChannelA);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->checksumStatus, 0);
    EXPECT_EQ(descriptor->typeCode, 7);
    EXPECT_EQ(descriptor->texts[1], "Probe");
  }
}

TEST(ProbeDecoder, FailedChecksumsAndUnknownChannelsGiveZero) {
  std::vector<std::string> lines;
  RelayLog log(false);
  // The observer gets these lines although the log is not visible and their level is below
  // kLogShown.
  log.SetObserver([&](int, const std::string& text) { lines.push_back(text); });
  ProbeDecoder decoder(log);
  char channel = 0;
  float value = 99;

  std::vector<uint8_t> bad = InBuffer(DescriptorReport(kChannelB, 2.0f, false));
  decoder.DecodeProbeReport(bad.data(), channel, value);
  EXPECT_EQ(channel, kChannelB);
  EXPECT_EQ(value, 0.0f);
  EXPECT_NE(decoder.Descriptor(kChannelB)->checksumStatus, 0);
  EXPECT_EQ(decoder.Descriptor(kChannelB)->amplScale, 0.1f);  // left at its default
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Bad probe descriptor checksum"), lines.end());

  std::vector<uint8_t> unknown = InBuffer(DescriptorReport('C', 2.0f));
  value = 99;
  decoder.DecodeProbeReport(unknown.data(), channel, value);
  EXPECT_EQ(channel, 'C');
  EXPECT_EQ(value, 0.0f);
  // Last line here, since an unknown channel returns early. For known channels the offset line
  // follows the error, so the other checks search the whole list.
  EXPECT_EQ(lines.back(), "Unknown channel ID in probe descriptor");

  // A descriptor whose texts run past its end cannot be decoded: L = 5
  // gives bytes 2 .. 5, the type code, one empty text and the check byte.
  std::vector<uint8_t> cut(kReportBufferSize, 0);
  cut[0] = kDescriptorReport;
  cut[1] = kChannelA;
  cut[2] = 5;
  cut[3] = 1;
  // The sum runs 0x05, 0x0B, 0x16, and rotating once more gives 0x2C, so the check byte is 0xD4.
  // Being nonzero, it cannot end a second text, and decoding fails there although the checksum is
  // valid.
  cut[5] = ProbeCheckByte(cut.data() + 2, 3);
  ASSERT_NE(cut[5], 0);
  value = 99;
  decoder.DecodeProbeReport(cut.data(), channel, value);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(decoder.Descriptor(kChannelA)->checksumStatus, 0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Probe descriptor data extraction failed"), lines.end());
}

TEST(ProbeDecoder, OtherReportsDecodeTheDefaultDetachedProbe) {
  RelayLog log(false);
  ProbeDecoder decoder(log);
  std::vector<uint8_t> detached(kReportBufferSize, 0);
  detached[0] = kDetachedReport;
  detached[1] = kChannelA;
  detached[2] = 200;  // not used
  char channel = 0;
  float value = 99;
  decoder.DecodeProbeReport(detached.data(), channel, value);
  EXPECT_EQ(channel, kChannelA);
  EXPECT_EQ(FormatAmplOffset(value), " 0.00");
  ASSERT_NE(decoder.Descriptor(kChannelA), nullptr);
  EXPECT_EQ(decoder.Descriptor(kChannelA)->texts[2], "Detached");
  // An offset of 0 would also follow from a failed decode. The scale 1.0 instead of the initial
  // 0.1, and the text "Detached", show that the default report was really decoded.
  EXPECT_EQ(decoder.Descriptor(kChannelA)->amplScale, 1.0f);
}

}  // namespace
}  // namespace tarnwick
