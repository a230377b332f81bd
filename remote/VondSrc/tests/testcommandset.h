#pragma once

#include <string>
#include <vector>

namespace vond {
class ParseTree;
}

namespace vondtest {

// The command set of the processor tests, the fuzz target and the
// processor benchmark: the commands the server answers itself, "*IDN" and
// "*OPT", two logging frequency settings ("[:SENSe]:FREQuency:CENTer" and
// "SPAN", refusing values above 1E12 with -222), a sync point ":SYNC", one
// coupled command per coupling function (":CPLAA" ...), and below ":TEST"
// one command per kind of parameter grammar and data type. Every handler
// reads its numbers through the checked accessor. Registration must succeed.
void RegisterTestCommands(vond::ParseTree& tree);

// What the logging commands saw: one line per call.
std::vector<std::string>& SessionLog();

}  // namespace vondtest
