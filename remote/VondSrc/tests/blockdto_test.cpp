// Arbitrary blocks and arbitrary ASCII responses.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "arbasciidto.h"
#include "blockdto.h"
#include "dtolist.h"
#include "dtotesthelpers.h"
#include "nrfdto.h"
#include "tavik_testing/shell_quoted.h"

namespace {

using vond::BlockDto;
using vond::DriverMsg;
using vondtest::Outcome;
using vondtest::ScriptedDevice;
using vondtest::Written;

// Passes the length explicitly because block data may contain zero bytes, which would cut off a
// string built from the pointer alone.
std::string Data(const BlockDto& dto) {
  return std::string(reinterpret_cast<const char*>(dto.GetData()), static_cast<std::size_t>(dto.GetLength()));
}

TEST(BlockDto, ReadsDefiniteAndIndefiniteBlocks) {
  struct Case {
    const char* name;
    std::string text;
    int32_t end;     // the message after the text: END, EOF or a driver event
    int32_t origin;  // of the text's characters
    std::string outcome;
    std::string data;
    std::string rest;
  };
  constexpr int32_t kEnd = DriverMsg::kEnd;
  constexpr int32_t kPlain = DriverMsg::kPlainByte;
  // In #15hello the 1 announces one length digit and the 5 announces five bytes; #212 has two
  // length digits and twelve bytes. #0 opens an indefinite block that ends with a line feed
  // directly before END, so in "ab\ncd\n" the inner line feed is data and the last one is dropped.
  // An outcome of "mismatch" leaves the text unread, number sign included, whereas "error" comes
  // after input has been consumed.
  const Case cases[] = {
      {"definite", "#15hello", kEnd, kPlain, "ok", "hello", "<2>"},
      {"definite, bytes of any value", std::string("#16a\n;\0#b", 9), kEnd, kPlain, "ok", std::string("a\n;\0#b", 6), "<2>"},
      {"definite, then a comma", "#212hello world!,5", kEnd, kPlain, "ok", "hello world!", ",5<2>"},
      {"empty definite", "#10", kEnd, kPlain, "ok", "", "<2>"},
      {"indefinite", "#0ab\ncd\n", kEnd, kPlain, "ok", "ab\ncd", "<2>"},
      {"indefinite without line feed", "#0abc", kEnd, kPlain, "error -161 Illegal indefinite block terminator", "abc",
       "<2>"},
      {"indefinite from the device", "#0ab\n", kEnd, DriverMsg::kByteWithEnd,
       "error -161 Cannot read indefinite length blocks from device", "", "ab\n<2>"},
      {"indefinite, too large", "#0" + std::string(16, 'z') + "\n", kEnd, kPlain, "error -160 Block too large",
       std::string(16, 'z'), "\n<2>"},
      {"definite, too large", "#220" + std::string(20, 'y') + ";X", kEnd, kPlain, "error -161 Block too large",
       std::string(16, 'y'), ";X<2>"},
      {"premature end", "#15hel", kEnd, kPlain, "error -161 Premature termination", "hel", "<2>"},
      {"event in the data", "#15hel", DriverMsg::kDeviceClear, kPlain, "event 4", "hel", ""},
      {"end in the length field", "#312", kEnd, kPlain, "error -161 End of message encountered in block length field",
       "", "<2>"},
      {"line feed in the length field", "#31\n", kEnd, kPlain,
       "error -161 Illegal character encountered in block length field", "", "\n<2>"},
      {"event in the length field", "#31", DriverMsg::kTrigger, kPlain, "event 9", "", ""},
      {"end after the number sign", "#", kEnd, kPlain, "mismatch -161 End of message encountered after number sign", "",
       "#<2>"},
      {"letter after the number sign", "#H1F", kEnd, kPlain, "mismatch -161 Illegal header", "", "#H1F<2>"},
      {"event after the number sign", "#", DriverMsg::kTrigger, kPlain, "event 9", "", ""},
      {"not a block", "'abc'", kEnd, kPlain, "mismatch -104 Unrecognized block data", "", "'abc'<2>"},
  };
  for (const Case& c : cases) {
    ScriptedDevice driver;
    // The first two characters are fed with the default origin and c.origin applies to what
    // follows. The row for blocks from the device therefore gets past #0 and is refused before its
    // first data byte, leaving "ab\n" unread.
    driver.FeedText(c.text.substr(0, 2));
    // substr throws when its start lies past the end, so the start is capped at the text's size:
    // for "#" it becomes 1 and yields an empty string.
    driver.FeedText(c.text.substr(std::min<std::size_t>(2, c.text.size())), c.origin);
    driver.FeedEvent(c.end);
    // Sixteen bytes is the limit the two "too large" rows run into. The definite block of 20 keeps
    // 16 bytes and consumes the other 4, so the rest starts at ";X". The indefinite one fills the
    // buffer with 16 bytes and fails with its line feed still unread.
    BlockDto dto(nullptr, 16, true, true);
    vond::EeInfo info;
    dto.Parse(driver, info, nullptr);
    EXPECT_EQ(Outcome(info), c.outcome) << c.name;
    EXPECT_EQ(Data(dto), c.data) << c.name;
    EXPECT_EQ(vondtest::Rest(driver), c.rest) << c.name;
    // Runs for failed rows too: a refused or interrupted block must still leave a consistent
    // object.
    dto.CheckInvariants();
  }
}

TEST(BlockDto, WritesDefiniteBlocks) {
  // Bytes of 0x80 have the high bit set, which shows that such data passes through unchanged. The
  // length 1000 takes four digits, hence the six-character header #41000.
  const std::string thousand(1000, '\x80');
  BlockDto large(thousand.data(), 1000, true, true);
  const std::string written = Written(large);
  EXPECT_EQ(written.substr(0, 6), "#41000");
  EXPECT_EQ(written.substr(6), thousand);
  // A null pointer is accepted with length 0, and the header still carries one length digit, the 0
  // in #10.
  BlockDto empty(nullptr, 0, true, true);
  EXPECT_EQ(Written(empty), "#10");
}

// Blocks both ways against an independent implementation of IEEE 488.2
// blocks (PyVISA): our responses decode to their data, and its encodings
// parse back to theirs.
TEST(BlockDto, AgreesWithPyVisa) {
  // The process id keeps test runs that go on at the same time out of each other's files.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vond_blocks_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // The fixed seed gives the same payloads in each run, so a failure can be repeated.
  std::mt19937 random(12345);
  std::vector<std::string> payloads;
  // Lengths sit on both sides of a change in the number of length digits, as with 9 and 10 or 99
  // and 100; 70000 also exceeds what 16 bits can count.
  for (int length : {0, 1, 9, 10, 99, 100, 1000, 4096, 70000}) {
    std::string payload(static_cast<std::size_t>(length), '\0');
    for (char& byte : payload) byte = static_cast<char>(random() & 0xFF);
    payloads.push_back(payload);
  }
  // Binary mode keeps line feed bytes unaltered. The temporary stream closes at the end of the
  // statement, so the bytes are in the file before Python opens it.
  auto write = [](const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The index in the file name ties each result back to its payload: Python turns N.payload into
  // N.encoded and N.response into N.decoded.
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    BlockDto response(payloads[i].data(), static_cast<int32_t>(payloads[i].size()), true, true);
    write(folder / (std::to_string(i) + ".payload"), payloads[i]);
    write(folder / (std::to_string(i) + ".response"), Written(response));
  }
  const std::string script =
      "import sys, pathlib\n"
      "from pyvisa.util import from_ieee_block, to_ieee_block\n"
      "d = pathlib.Path(sys.argv[1])\n"
      "for p in d.glob('*.payload'):\n"
      "    p.with_suffix('.encoded').write_bytes(bytes(to_ieee_block(p.read_bytes(), datatype='B')))\n"
      "for p in d.glob('*.response'):\n"
      "    p.with_suffix('.decoded').write_bytes(bytes(from_ieee_block(p.read_bytes(), datatype='B', container=bytes)))\n";
  write(folder / "oracle.py", script);
  // Both paths are quoted because the temporary directory's name may hold spaces or other
  // characters the shell would interpret.
  const std::string command = "/usr/bin/python3 " + tavik_testing::ShellQuoted((folder / "oracle.py").string()) + " " +
                              tavik_testing::ShellQuoted(folder.string());
  ASSERT_EQ(std::system(command.c_str()), 0) << "PyVISA (python3-pyvisa) must be installed";
  for (std::size_t i = 0; i < payloads.size(); ++i) {
    const std::string name = std::to_string(i);
    EXPECT_EQ(read(folder / (name + ".decoded")), payloads[i]) << "decoded response " << name;
    const std::string encoded = read(folder / (name + ".encoded"));
    // Even an empty payload has a header when encoded, so an empty string here means that the file
    // was missing or empty.
    ASSERT_FALSE(encoded.empty());
    ScriptedDevice driver;
    driver.FeedText(encoded);
    driver.FeedEvent(DriverMsg::kEnd);
    // 0x18000 is 98304 bytes, enough for the largest payload of 70000.
    BlockDto parsed(nullptr, 0x18000, true, true);
    vond::EeInfo info;
    parsed.Parse(driver, info, nullptr);
    EXPECT_EQ(Outcome(info), "ok") << name;
    EXPECT_EQ(Data(parsed), payloads[i]) << "parsed encoding " << name;
  }
  std::filesystem::remove_all(folder);
}

TEST(ArbAsciiDto, EndsTheResponseData) {
  // The length of 7 covers the zero byte and "def", yet only "abc" is written: the text ends at
  // its first zero byte.
  vond::ArbAsciiDto text(std::string("abc\0def", 7).data(), 7, true, true);
  ScriptedDevice driver;
  vond::EeInfo info;
  text.FormatResponse(driver, info);
  EXPECT_TRUE(info.IsOk());
  EXPECT_EQ(driver.output, "abc");
  EXPECT_FALSE(driver.ArbitraryAsciiClear());

  // Any value after arbitrary ASCII data in the same response: -440.
  auto* arbitrary = new vond::ArbAsciiDto("PEAK 1;2");
  auto* number = new vond::NrfDto(1.0, vond::NrfDto::kIntegerFormat);
  ScriptedDevice output;
  vond::DtoList responses;
  // The casts give both elements one type, which the braced list needs for the loop to deduce it.
  for (vond::BaseDto* value : {static_cast<vond::BaseDto*>(arbitrary), static_cast<vond::BaseDto*>(number)}) {
    // Both values come from new and are not deleted here; being transient, they delete themselves
    // on release.
    value->MarkTransient();
    value->Acquire(output, info);
    responses.Add(value, info);
  }
  responses.WriteResponses(output, info, nullptr);
  EXPECT_EQ(Outcome(info), "error -440 No further parameters allowed following output of arbitrary data");
  EXPECT_EQ(output.output, "PEAK 1;2");
  output.EndResponse();
  vond::DriverMsg message;
  output.Take(message);  // the marker comes back and releases both values
}

}  // namespace
