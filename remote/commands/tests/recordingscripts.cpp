#include "recordingscripts.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tavik/shared_message.h"

namespace commandstest {
namespace {

std::string DescribeItem(const tavik::SharedMessageReader& reader, int32_t i) {
  char text[64];
  switch (reader.Type(i)) {
    case tavik::kItemInteger: {
      int32_t value = 0;
      reader.Integer(i, value);
      return "i" + std::to_string(value);
    }
    case tavik::kItemDouble: {
      double value = 0;
      reader.Double(i, value);
      std::snprintf(text, sizeof text, "d%g", value);
      return text;
    }
    case tavik::kItemKeyword: {
      int32_t code = 0;
      reader.Keyword(i, code);
      return "k" + std::to_string(code);
    }
    case tavik::kItemNone:
      return "n";
    case tavik::kItemString: {
      const char* data = nullptr;
      std::size_t length = 0;
      reader.String(i, data, length);
      return "s'" + std::string(data, length) + "'";
    }
    default:
      return "?" + std::to_string(reader.Type(i));
  }
}

}  // namespace

RecordingScripts::RecordingScripts() {
  EXPECT_TRUE(vond::SharedBridge::Instance().AttachStandIn(this));
}

RecordingScripts::~RecordingScripts() { vond::SharedBridge::Instance().AttachStandIn(nullptr); }

int32_t RecordingScripts::Take(const uint8_t* request, std::size_t length, std::vector<uint8_t>& out) {
  tavik::SharedMessageReader reader;
  std::string text = "<unreadable>";
  if (reader.Open(request, length) == 0) {
    text = std::to_string(reader.Word0());
    for (int32_t i = 0; i < reader.ItemCount(); ++i) text += " " + DescribeItem(reader, i);
  }
  requests.push_back(text);
  if (status != 0) return status;
  out.assign(tavik::kRequestCapacity, 0);
  tavik::SharedMessageBuilder builder(out.data(), out.size());
  builder.Start(reader.Word0());
  for (const Item& item : answer) {
    if (const auto* integer = std::get_if<int32_t>(&item)) builder.AddInteger(*integer);
    if (const auto* real = std::get_if<double>(&item)) builder.AddDouble(*real);
    if (const auto* string = std::get_if<std::string>(&item)) builder.AddString(string->data(), string->size());
  }
  std::size_t used = 0;
  EXPECT_EQ(builder.Finish(used), 0);
  out.resize(used);
  return 0;
}

}  // namespace commandstest
