#include "shell/module_rows.h"

#include <cstring>
#include <stdexcept>

namespace tavik {

ModuleRows::ModuleRows(const char* name, std::vector<const char*> order) : name_(name), fixedOrder_(!order.empty()) {
  for (const char* function : order) rows_.push_back({function, nullptr});
}

void ModuleRows::Fill(const char* function, PyCFunction body, const char* doc) {
  for (ModuleRow& row : rows_) {
    if (std::strcmp(row.name, function) != 0) continue;
    if (row.body) throw std::logic_error(std::string(name_) + "." + function + " is filled twice");
    row.body = body;
    row.doc = doc;
    return;
  }
  if (fixedOrder_) throw std::logic_error(std::string(name_) + " has no function " + function);
  rows_.push_back({function, body, doc});
}

void ModuleRows::Fill(std::span<const ModuleRow> table) {
  for (const ModuleRow& row : table) Fill(row.name, row.body, row.doc);
}

std::vector<PyMethodDef> ModuleRows::MethodTable() const {
  std::vector<PyMethodDef> table;
  for (const ModuleRow& row : rows_)
    if (row.body) table.push_back({row.name, row.body, METH_VARARGS, row.doc ? row.doc : row.name});
  return table;
}

size_t ModuleRows::FilledCount() const {
  size_t filled = 0;
  for (const ModuleRow& row : rows_) filled += row.body ? 1 : 0;
  return filled;
}

}  // namespace tavik
