/*
 * Chooses between a backend that refuses everything and one that drives Octave, by reading the
 * environment anew on every call.
 */
#include "matlab/automation.h"

#include "octave_backend.h"

#include <cstdlib>
#include <cstring>

namespace matlab {
namespace {

// Each wait on the engine gets this bound of 60 seconds, not a whole session.
constexpr int kEngineTimeoutMs = 60000;

// No engine: never connected, every call refused.
class NoBackend : public AutomationBackend {
 public:
  bool IsConnected() const override { return false; }
  // Clearing output keeps a caller from taking an earlier command's text for this one's.
  long Execute(const std::string&, std::string& output) override {
    output.clear();
    return kNotConnected;
  }
  long PutMatrix(const std::string&, const std::vector<double>&, const std::vector<double>&, int, int) override {
    return kNotConnected;
  }
  long GetMatrix(const std::string&, std::vector<double>&, std::vector<double>&, int&, int&) override {
    return kNotConnected;
  }
  long PutText(const std::string&, const std::string&) override { return kNotConnected; }
  long SetVisible(bool) override { return kNotConnected; }
  bool IsVisible() const override { return false; }
  long Quit() override { return kNotConnected; }
};

}  // namespace

std::unique_ptr<AutomationBackend> CreateAutomationBackend(bool) {
  const char* choice = std::getenv("TAVIK_MATLAB");
  if (choice && std::strcmp(choice, "octave") == 0) {
    const char* program = std::getenv("TAVIK_OCTAVE");
    // An empty TAVIK_OCTAVE counts as unset. The constructor starts the engine at once, so the
    // backend returned may already have failed to connect.
    return std::make_unique<OctaveBackend>(program && *program ? program : "octave-cli", kEngineTimeoutMs);
  }
  return std::make_unique<NoBackend>();
}

}  // namespace matlab
