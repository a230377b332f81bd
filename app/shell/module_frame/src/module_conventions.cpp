#include "shell/module_conventions.h"

namespace tavik {

PyObject* Refuse(const char* function, const std::string& why) {
  PyErr_Format(PyExc_SystemError, "%s: %s", function, why.c_str());
  return nullptr;
}

bool IsFormSlotId(int objectId) { return objectId >= kFirstViewId && objectId <= kLastReadoutId; }

bool IsReadoutId(int objectId) { return objectId >= kFirstReadoutId && objectId <= kLastReadoutId; }

bool GraphNumber::Check(int number, bool secondGraphExists, const char* function) {
  if (number == 0 || number == 1 || (number == 2 && secondGraphExists)) return true;
  Refuse(function, number == 2 ? std::string("the second graph does not exist")
                               : "graph number " + std::to_string(number) + " is not 0, 1 or 2");
  return false;
}

int GraphNumber::ToRead(int number) { return number == 2 ? 2 : 1; }

std::vector<int> GraphNumber::ToActOn(int number, int shownCount, bool secondGraphExists) {
  std::vector<int> graphs;
  for (int graph = shownCount; graph >= 1; --graph) {
    const bool exists = graph == 1 || (graph == 2 && secondGraphExists);
    if (exists && (number == 0 || number == graph)) graphs.push_back(graph);
  }
  return graphs;
}

}  // namespace tavik
