#include "familyb/board_io.h"

#include <stdexcept>

namespace driver::familyb {

void SendIoBatch(SlaveChannel& slave, const std::vector<IoWrite>& writes) {
  slave.SlaveIOWriteClear();
  for (const IoWrite& w : writes) slave.SlaveIOWrite(w.address, static_cast<int16_t>(w.value));
  slave.SlaveIOWriteFlush();
}

void FailBoardLoad(DebugLog* log, const std::string& reason) {
  if (log) log->Log("THard: " + reason);
  throw std::runtime_error(reason);
}

}  // namespace driver::familyb
