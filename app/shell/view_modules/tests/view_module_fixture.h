#pragma once

// A data module with an application object and one graph-view module
// registered under its own name, and a script base class that answers the
// graphs' questions with what they passed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "form_fixture.h"
#include "shell/app_module.h"
#include "shell/module_constants.h"
#include "shell/module_rows.h"
#include "tavik/number_format.h"

namespace tavik::testing {

class ViewModuleTest : public FormTest {
 protected:
  ViewModuleTest(const char* name, void (*fill)(ModuleRows&), ConstantRows constants)
      : rows_(name), name_(name), constants_(std::move(constants)) {
    fill(rows_);
  }
  void SetUp() override {
    FormTest::SetUp();
    PythonLock lock(*module);
    RegisterAppModule(*module, {name_, rows_.MethodTable(), constants_});
    module->Engine().ExecStrings({"import " + name_});
  }
  void TearDown() override {
    module->Forms().Clear();
    for (const ModuleRows& rows : others_) Forget(rows.Name());
    Forget(name_);
    FormTest::TearDown();
  }
  // Registers and imports one more view module for the test.
  void AddModule(const char* name, void (*fill)(ModuleRows&), ConstantRows constants) {
    fill(others_.emplace_back(name));
    PythonLock lock(*module);
    RegisterAppModule(*module, {name, others_.back().MethodTable(), std::move(constants)});
    module->Engine().ExecStrings({std::string("import ") + name});
  }
  // The exception a statement raises, as its type name, or "ok".
  std::string Outcome(const std::string& statement) {
    Exec({"try:", "    " + statement, "    outcome = 'ok'", "except Exception as error:",
          "    outcome = type(error).__name__"});
    return Eval("outcome");
  }
  // Checks every (name, value) entry of a graph against the script's
  // dictionary of that name.
  template <class Entries>
  void ExpectEntries(const std::string& dictionary, const Entries& entries) {
    for (const auto& [name, value] : entries) {
      const std::string key = dictionary + "['" + name + "']";
      if (const auto* number = std::get_if<double>(&value)) {
        EXPECT_DOUBLE_EQ(double(tavik::TextToFloat(Eval(key)).value_or(NAN)), *number) << name;
      } else if (const auto* integer = std::get_if<int32_t>(&value)) {
        EXPECT_EQ(Eval(key), std::to_string(*integer)) << name;
      } else {
        EXPECT_EQ(Eval(key), std::get<std::string>(value)) << name;
      }
    }
  }
  const ModuleRows& Rows() const { return rows_; }
  // The module's function names in table order, sliced ("[:3]", "[-1]").
  std::string FunctionNames(const std::string& slice) {
    return Eval("[n for n in vars(" + name_ + ") if callable(getattr(" + name_ + ", n)) and n != 'error']" + slice);
  }
  // Whether every function's documentation string is its name.
  std::string NamesAsDocumentation() {
    return Eval("all(getattr(" + name_ + ", n).__doc__ == n for n in vars(" + name_ + ") if callable(getattr(" +
                name_ + ", n)) and n != 'error')");
  }
  // The text of the TypeError a call raises.
  std::string ArgumentError(const std::string& call) {
    Exec({"try:", "    " + call, "    text = ''", "except TypeError as error:", "    text = str(error)"});
    return Eval("text");
  }

 private:
  void Forget(const std::string& name) {
    Exec({"import sys", "sys.modules.pop('" + name + "', None)", "globals().pop('" + name + "', None)"});
  }

  ModuleRows rows_;
  std::deque<ModuleRows> others_;
  std::string name_;
  ConstantRows constants_;
};

}  // namespace tavik::testing
