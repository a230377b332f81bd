#include "pci/backend.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "pci/no_card.h"
#include "pci/simulated_backend.h"

namespace pci {
namespace {

std::mutex backendMutex;
std::shared_ptr<Backend> current;

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// The card of the options: its window storage is the named mapping of a
// "shared=<name>" option (one card for every process that names it), else
// private. A mapping that cannot be made leaves the storage private.
std::shared_ptr<SimulatedCard> MakeCard(const std::vector<std::string>& options) {
  const std::string sharedPrefix = "shared=";
  for (const std::string& option : options) {
    if (option.rfind(sharedPrefix, 0) != 0) continue;
    try {
      return std::make_shared<SimulatedCard>(option.substr(sharedPrefix.size()));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "pci: %s; the simulated card keeps its window to itself\n", e.what());
    }
  }
  return std::make_shared<SimulatedCard>();
}

// "atonce", "polls:<k>", "settle" or "never"; false for any other text.
bool ParseAcquisitionPolicy(const std::string& text, AcquisitionPolicy& policy) {
  using End = AcquisitionPolicy::End;
  const std::string pollsPrefix = "polls:";
  if (text == "atonce") {
    policy = {End::AtOnce, 0};
  } else if (text == "settle") {
    policy = {End::OnSettleOnly, 0};
  } else if (text == "never") {
    policy = {End::Never, 0};
  } else if (text.rfind(pollsPrefix, 0) == 0 && text.size() > pollsPrefix.size() &&
             text.find_first_not_of("0123456789", pollsPrefix.size()) == std::string::npos &&
             text.size() - pollsPrefix.size() <= 9) {
    policy = {End::AfterPolls, static_cast<unsigned>(std::stoul(text.substr(pollsPrefix.size())))};
  } else {
    return false;
  }
  return true;
}

// A decimal 64-bit number; false for any other text.
bool ParseDecimal(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::stoull(text);
  return true;
}

std::shared_ptr<Backend> MakeSimulated(const std::vector<std::string>& options) {
  auto card = MakeCard(options);
  card->SetScene(SignalScene::FromEnvironment());
  uint32_t faults = 0;
  bool withEngine = true;
  SimulatedEngine::Options engine;
  for (const std::string& option : options) {
    const std::string faultPrefix = "fault=";
    const std::string acquisitionPrefix = "acq=";
    const std::string seedPrefix = "seed=";
    const std::string windowMemoryPrefix = "window-memory=";
    AcquisitionPolicy policy;
    uint64_t seed = 0;
    if (option.rfind("shared=", 0) == 0) {
      continue;
    } else if (option.rfind(acquisitionPrefix, 0) == 0 &&
               ParseAcquisitionPolicy(option.substr(acquisitionPrefix.size()), policy)) {
      card->SetAcquisitionPolicy(policy);
    } else if (option.rfind(seedPrefix, 0) == 0 && ParseDecimal(option.substr(seedPrefix.size()), seed)) {
      card->SetSdramSeed(seed);
    } else if (option.rfind(windowMemoryPrefix, 0) == 0 &&
               ParseDecimal(option.substr(windowMemoryPrefix.size()), seed) && seed <= SimulatedCard::kWindowMemoryFrames) {
      card->SetWindowMemory(static_cast<uint32_t>(seed));
      withEngine = false;  // its registers would lie among the frames
    } else if (option == "dead") {
      card->SetDead(true);
    } else if (option == "engine=absent") {
      withEngine = false;
    } else if (option == "engine=unlocked") {
      engine.clocksLock = false;
    } else if (option.rfind(faultPrefix, 0) == 0 && FaultByName(option.substr(faultPrefix.size())) != 0) {
      faults |= FaultByName(option.substr(faultPrefix.size()));
    } else {
      std::fprintf(stderr, "pci: unknown option \"%s\" of the simulated card ignored\n", option.c_str());
    }
  }
  return std::make_shared<SimulatedBackend>(card, faults, withEngine ? SimulatedEngine::Attach(*card, engine) : nullptr);
}

}  // namespace

Backend::~Backend() = default;

std::shared_ptr<Backend> MakeBackend(const std::string& setting) {
  std::vector<std::string> parts = SplitCommas(setting);
  if (parts.front() == "simulated") return MakeSimulated({parts.begin() + 1, parts.end()});
  if (!setting.empty() && setting != "none")
    std::fprintf(stderr, "pci: unknown backend \"%s\", no card\n", setting.c_str());
  return std::make_shared<NoCardBackend>();
}

std::shared_ptr<Backend> CurrentBackend() {
  std::lock_guard lock(backendMutex);
  if (!current) {
    const char* setting = std::getenv("TAVIK_PCI_BACKEND");
    current = MakeBackend(setting ? setting : "");
  }
  return current;
}

void SetCurrentBackend(std::shared_ptr<Backend> backend) {
  std::lock_guard lock(backendMutex);
  current = std::move(backend);
}

}  // namespace pci
