#include "inprocesssession.h"

#include "bufferdriver.h"
#include "commandrows.h"
#include "commandtable.h"
#include "pterror.h"
#include "tavik/shared_message.h"

namespace benchsession {

namespace {

void RegisterLocalCommands(vond::ParseTree& tree) {
  const auto rows = vond::CommandRows();
  const auto commands = vond::SystemCommands();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].id != vond::kNoCommandId) continue;
    vond::PtError error;
    tree.AddCommand(commands[i].pattern, commands[i].record, vond::ConflictRule::INHERIT, 1, error);
  }
}

}  // namespace

InstantScripts::InstantScripts() { vond::SharedBridge::Instance().AttachStandIn(this); }
InstantScripts::~InstantScripts() { vond::SharedBridge::Instance().AttachStandIn(nullptr); }

int32_t InstantScripts::Take(const uint8_t* request, std::size_t length, std::vector<uint8_t>& answer) {
  tavik::SharedMessageReader reader;
  if (reader.Open(request, length) != 0) return -1;
  tavik::SharedMessageBuilder builder(record_, sizeof record_);
  builder.Start(reader.Word0());
  builder.AddDouble(1.5e9);
  std::size_t used = 0;
  builder.Finish(used);
  answer.assign(record_, record_ + used);
  return 0;
}

Session::Session(Table table) {
  if (table == Table::kWhole) {
    vond::PtError error;
    vond::RegisterSystemCommands(tree_, 1, error);
  } else {
    RegisterLocalCommands(tree_);
  }
  context_ = std::make_unique<vond::CommandContext>(tree_, &status_);
}

void Session::Send(const std::string& text) {
  // The recording device keeps what it is told; only this run's is kept, so
  // that its records do not grow from run to run.
  primary_.output.clear();
  primary_.notifications.clear();
  primary_.sent.clear();
  vond::BufferDriver driver(&primary_, text.c_str(), static_cast<int>(text.size()), false, true);
  context_->Run(driver);
  vond::DriverMsg pending;
  while (driver.WaitForControlOrMarker(pending)) {
  }
}

}  // namespace benchsession
