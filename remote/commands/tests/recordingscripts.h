#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "sharedbridge.h"

namespace commandstest {

// Stands in for the measurement scripts behind the server's bridge for as
// long as it lives: records every request as text and answers each with the
// prepared status and, for an accepted query, a record of the prepared items.
//
// A request reads "<word0> <item> <item> ...", items as "i<integer>",
// "d<double %g>", "k<keyword code>", "n" (the none item) and "s'<text>'".
class RecordingScripts : public vond::ScriptsStandIn {
 public:
  using Item = std::variant<int32_t, double, std::string>;

  RecordingScripts();
  ~RecordingScripts() override;
  RecordingScripts(const RecordingScripts&) = delete;
  RecordingScripts& operator=(const RecordingScripts&) = delete;

  int32_t Take(const uint8_t* request, std::size_t length, std::vector<uint8_t>& answer) override;

  // The CommandStatus word of every later request.
  int32_t status = 0;
  // The items of every later answer.
  std::vector<Item> answer;
  std::vector<std::string> requests;
};

}  // namespace commandstest
