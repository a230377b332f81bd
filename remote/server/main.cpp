// scpihost: the remote-control server that the main application starts
// with -P and the GPIB primary address (-V first for the virtual bus).
#include <cstdio>

#include "commandline.h"
#include "scpiserver.h"

int main(int argc, char** argv) {
  scpihost::ServerOptions options;
  const int parsed = scpihost::ParseCommandLine(argc, argv, options);
  if (parsed == -1) return 0;
  if (parsed == 1) return 1;
  int status = 0;
  {
    scpihost::ScpiServer server(options);
    server.StartServer();
    server.RunEventLoop();
    status = server.ShutdownServer();
  }
  std::printf("Exit status: %d - 0x%04X\n", status, static_cast<unsigned>(status));
  return status;
}
