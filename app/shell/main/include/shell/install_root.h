#pragma once

#include <string>
#include <vector>

namespace tavik {

// The installation root of a program in programFolder (programs live in its
// "bin" folder): the folder above, programFolder + "/../", when that holds a
// "python" folder, else the one above that, programFolder + "/../../". Ends
// with a separator.
std::string InstallationRoot(const std::string& programFolder);

// True when an argument equals "/I" without regard to case.
bool HasInstrumentSwitch(const std::vector<std::string>& arguments);

}  // namespace tavik
