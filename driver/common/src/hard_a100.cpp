// The modulation board A100: its modulation switch and the loading of an
// I/Q data file into its memory.
#include <fstream>

#include "driver/hard.h"
#include "hard_fields.h"

namespace driver {

namespace {

constexpr int32_t kData = 0xE50106;
constexpr int32_t kControl = 0xE50108;
constexpr int32_t kLastHigh = 0xE5010A;
constexpr int32_t kLastLow = 0xE5010C;
constexpr int32_t kSampleOffset = 2048;  // 12-bit offset numbers
// The memory's addresses are 16 bits wide: later samples are not loaded.
constexpr size_t kMaxSamples = 65536;
constexpr const char* kOfdmFile = "OfdmDataIQ.TXT";

}  // namespace

void THard::SetA100Modulation(bool on) {
  image_.a100Modulation = on ? 1 : 0;
  std::vector<SlaveIoWord> words;
  if (on) {
    for (uint16_t v : {0x14, 0x94, 0x14, 0x34}) words.push_back({kControl, v});
  } else {
    words.assign(8, {kControl, 0x0C});
  }
  Queue(words);
}

// Lines "I Q" (cut at the first blank); comment lines start with ';'; lines
// whose two fields are not both integers are skipped.
void THard::A100LoadData(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return;
  std::vector<int32_t> i, q;
  std::string line;
  while (i.size() < kMaxSamples && std::getline(in, line)) {
    if (!line.empty() && line[0] == ';') continue;
    const size_t blank = line.find(' ');
    const std::string iText = line.substr(0, blank);
    const std::string qText = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    const std::optional<int32_t> iv = tavik::TextToInt(tavik::Trim(iText));
    const std::optional<int32_t> qv = tavik::TextToInt(tavik::Trim(qText));
    if (!iv || !qv) continue;
    i.push_back(*iv + kSampleOffset);
    q.push_back(*qv + kSampleOffset);
  }
  if (!i.empty()) A100SendData(i, q);
  SetA100Modulation(image_.a100Modulation != 0);
}

void THard::A100SendData(const std::vector<int32_t>& i, const std::vector<int32_t>& q) {
  std::vector<SlaveIoWord> words = {{kControl, 0x8C}, {kControl, 0x0C}};
  auto put = [&](int32_t address, int32_t v) { words.push_back({address, static_cast<uint16_t>(v)}); };
  for (size_t k = 0; k < i.size(); ++k) {
    put(kData, (i[k] >> 4) & 0xFF);
    put(kData, ((i[k] << 4) & 0xF0) | ((q[k] >> 8) & 0x0F));
    put(kData, q[k] & 0xFF);
    put(kControl, 0x08);
    put(kControl, 0x0C);
    if (k + 1 < i.size()) {
      put(kControl, 0x4C);
      put(kControl, 0x0C);
    }
  }
  const int32_t last = static_cast<int32_t>(i.size()) - 1;
  put(kLastHigh, last >> 8);
  put(kLastLow, last & 0xFF);
  Queue(words);
}

RegisterValues THard::BuildA100Values() {
  std::vector<RegisterValueRow> rows;
  auto& im = image_;
  rows.push_back({"A100Mod", [&im] { return std::string(im.a100Modulation ? "On" : "Off"); },
                  [this](const std::string& v) {
                    SetA100Modulation(tavik::SameText(v, "On"));
                    return kValueWritten;
                  },
                  {{kItemsSuffix, "Off,On"}}});
  auto load = [this](const char* name, std::function<std::string(const std::string&)> path) {
    return RegisterValueRow{name, nullptr, [this, path](const std::string& v) {
                              A100LoadData(path(v));
                              return kValueWritten;
                            }};
  };
  rows.push_back(load("A100LoadDataIQFullPath", [this](const std::string& v) { return host_.access.Drives().Resolve(v); }));
  rows.push_back(load("A100LoadDataIQ", [this](const std::string& v) { return BoardCal().SysFilePath(v); }));
  rows.push_back(load("A100OfdmDataIQ", [this](const std::string&) { return BoardCal().SysFilePath(kOfdmFile); }));
  return RegisterValues(std::move(rows));
}

void THard::InitA100Board() {
  Queue({{0xE50108, 0x84}});
  SetA100Modulation(false);
}

}  // namespace driver
