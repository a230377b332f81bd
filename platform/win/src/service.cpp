#include "win/service.h"

namespace win {

DWORD StopService(const std::string& /*serviceName*/) { return ERROR_SERVICE_DOES_NOT_EXIST; }

}  // namespace win
