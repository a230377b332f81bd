// Sets, resets or reads one of the server's named events from another
// process: serverevent <name> set|reset|isset. isset prints 1 or 0 (0 also
// when no process holds the event).
#include <cstdio>
#include <cstring>
#include <memory>

#include "win/event.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: serverevent <name> set|reset|isset\n", stderr);
    return 2;
  }
  const char* action = argv[2];
  if (std::strcmp(action, "isset") == 0) {
    std::unique_ptr<win::NamedEvent> event = win::NamedEvent::Open(argv[1]);
    std::puts(event && event->Wait(0) == win::WAIT_OBJECT_0 ? "1" : "0");
    return 0;
  }
  std::unique_ptr<win::NamedEvent> event = win::NamedEvent::Create(argv[1], true, false);
  if (!event) return 1;
  if (std::strcmp(action, "set") == 0) {
    event->Set();
  } else if (std::strcmp(action, "reset") == 0) {
    event->Reset();
  } else {
    return 2;
  }
  return 0;
}
