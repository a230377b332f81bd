#pragma once

// The method table of one application module, filled by the items that
// implement its functions. A module whose functions come from several items
// has a fixed order of names, so the table comes out in that order whoever
// fills first; a module without one keeps the order of filling.

#include <span>
#include <string>
#include <vector>

#include "pyengine/ref.h"

namespace tavik {

// One function of a module: its name (a string literal), its body and, when
// it differs from the name, its documentation string.
struct ModuleRow {
  const char* name;
  PyCFunction body;
  const char* doc = nullptr;
};

class ModuleRows {
 public:
  // name and every function name must be string literals (the table points
  // at them for as long as the module lives).
  explicit ModuleRows(const char* name, std::vector<const char*> order = {});

  const char* Name() const { return name_; }

  // Gives the function of a name, documented by doc (a string literal) or,
  // without one, by its name. With a fixed order the name must be one of
  // it; a name may be filled only once. Throws std::logic_error otherwise.
  void Fill(const char* function, PyCFunction body, const char* doc = nullptr);
  // Fills each row of a table in its order.
  void Fill(std::span<const ModuleRow> table);

  // The filled rows in order, each a variable-argument function with its
  // documentation string.
  std::vector<PyMethodDef> MethodTable() const;
  // How many rows the module has when complete (the fixed order), or so far.
  size_t RowCount() const { return rows_.size(); }
  size_t FilledCount() const;

 private:
  const char* name_;
  bool fixedOrder_;
  std::vector<ModuleRow> rows_;
};

}  // namespace tavik
