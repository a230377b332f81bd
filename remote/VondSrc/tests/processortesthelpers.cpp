/*
 * Runs program text through a command processor and gathers what it answers and which errors it
 * queues. Send puts a text driver in front of the primary device, runs the context over it and
 * tidies the device's output. Errors and ErrorCodes drain the same status queue, so whichever is
 * called first leaves nothing for the other.
 */
#include "processortesthelpers.h"

#include "driver.h"
#include "iotesthelpers.h"

namespace vondtest {

ProcessorSession::ProcessorSession() : ProcessorSession(&RegisterTestCommands) {}

ProcessorSession::ProcessorSession(void (*registerCommands)(vond::ParseTree&)) {
  SessionLog().clear();
  registerCommands(tree);
  context = std::make_unique<vond::CommandContext>(tree, &status);
}

ProcessorSession::~ProcessorSession() = default;

std::string ProcessorSession::Send(const std::string& text) {
  primary.output.clear();
  TextDriver driver(&primary, text);
  context->Run(driver);
  // Markers still pending release the last responses' values.
  vond::DriverMsg pending;
  while (driver.WaitForControlOrMarker(pending)) {
  }
  const std::string& raw = primary.output;
  // These are the characters \n\&EOI followed by a real line feed, so an output of 1\n\&EOI and a
  // line feed becomes 1 and a line feed.
  const std::string escapedEnd = "\\n\\&EOI\n";
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    if (raw.compare(i, escapedEnd.size(), escapedEnd) == 0) {
      out += '\n';
      i += escapedEnd.size();
    } else {
      out += raw[i++];
    }
  }
  return out;
}

std::vector<QueuedError> ProcessorSession::Errors() {
  std::vector<QueuedError> errors;
  while (status.ErrorCount() > 0) {
    vond::EeRecord record;
    status.PopError(record, primary);
    const char* detail = record.GetDetail();
    const char* extra = record.GetExtraText();
    // The explicit length keeps zero bytes inside the extra text.
    errors.push_back({record.GetCode(), detail != nullptr ? detail : "",
                      extra != nullptr ? std::string(extra, static_cast<std::size_t>(record.GetExtraLength())) : ""});
  }
  return errors;
}

std::vector<int> ProcessorSession::ErrorCodes() {
  std::vector<int> codes;
  for (const QueuedError& error : Errors()) codes.push_back(error.code);
  return codes;
}

}  // namespace vondtest
