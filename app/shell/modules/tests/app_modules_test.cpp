#include "shell/app_modules.h"

#include <stdexcept>
#include <string>

#include "data_module_fixture.h"
#include "shell/module_constants.h"

namespace tavik::testing {
namespace {

PyObject* Answer(PyObject*, PyObject*) { return PyLong_FromLong(42); }

constexpr const char* kModuleNames = "('measexe', 'measMenu', 'measReadout', 'measText', 'measColor', "
                                     "'measTime', 'measWave', 'measFile', 'measXyTime')";

class ApplicationModulesTest : public DataModuleTest {
 protected:
  void SetUp() override {
    DataModuleTest::SetUp();
    // Filled out of order: the table still follows measexe's order.
    modules.measexe.Fill("PostKeyEvent", Answer);
    modules.measexe.Fill("SetProduct", Answer);
    modules.measMenu.Fill("Create", Answer);
    PythonLock lock(*module);
    RegisterApplicationModules(*module, modules);
    module->Engine().ExecStrings({std::string("import ") + "measexe, measMenu, measReadout, measText, measColor, "
                                  "measTime, measWave, measFile, measXyTime"});
  }
  void TearDown() override {
    Exec({"import sys", std::string("for name in ") + kModuleNames + ":", "    sys.modules.pop(name, None)",
          "    globals().pop(name, None)"});
    DataModuleTest::TearDown();
  }

  // The names of a module's integer constants in the order they were added.
  std::string ConstantNames(const std::string& moduleName, const std::string& prefix) {
    return Eval("[n for n in vars(" + moduleName + ") if n.startswith('" + prefix + "')]");
  }

  ApplicationModules modules;
};

TEST_F(ApplicationModulesTest, NineModulesWithTheirFilledFunctionsInTableOrder) {
  EXPECT_EQ(Eval(std::string("[hasattr(sys.modules[n], 'error') for n in ") + kModuleNames + "].count(True)"), "9");
  EXPECT_EQ(Eval("[n for n in vars(measexe) if callable(getattr(measexe, n)) and n != 'error']"),
            "['SetProduct', 'PostKeyEvent']");
  EXPECT_EQ(Eval("measexe.PostKeyEvent.__doc__"), "PostKeyEvent");
  EXPECT_EQ(Eval("measMenu.Create()"), "42");
  EXPECT_EQ(MeasexeFunctionOrder().size(), 72u);
  EXPECT_EQ(modules.measexe.FilledCount(), 2u);
}

TEST_F(ApplicationModulesTest, MeasexeConstantsByIntrospection) {
  EXPECT_EQ(Eval("(measexe.KEY_VIEW_DEFINE, measexe.KEY_LUX_VIEW_SELECT)"), "(151, 151)");
  EXPECT_EQ(Eval("len([n for n in vars(measexe) if n.startswith('KEY_')])"), "74");
  EXPECT_EQ(Eval("len([n for n in vars(measexe) if n.startswith('ERR_')])"), "104");
  EXPECT_EQ(Eval("measexe.ERR_OPERATION_COMPLITE"), "-800");
  EXPECT_EQ(Eval("(measexe.COLOR_DKGRAY == measexe.COLOR_GRAY, measexe.COLOR_LTGRAY == measexe.COLOR_SILVER)"),
            "(True, True)");
  EXPECT_EQ(Eval("(measexe.OID_VIEW_LAST, measexe.OID_VIEW10, measexe.OID_READOUT1, measexe.OID_FILEDIALOG)"),
            "(15, 15, 16, 26)");
  EXPECT_EQ(Eval("(measexe.KEY_SCROLL_UP, measexe.KEY_F8, measexe.KEY_ESC_HELP, measexe.COLOR_DEFAULT)"),
            "(222, 319, 1003, 536870912)");
  EXPECT_EQ(Eval("(measexe.GPIB_CONNECT_MODE_VIRTUAL, measexe.STARTUP_STATE_UNKNOWN)"), "(2, -1)");
  // The families in the order they are added: ids, errors, keys, colours, connect modes, start-up states.
  EXPECT_EQ(Eval("[[n for n in vars(measexe) if n.isupper()][i] for i in (0, 28, 132, 206, 226, 228)]"),
            "['OID_MACROSELECT', 'ERR_NO_ERROR', 'KEY_FREQUENCY_CHANNEL', 'COLOR_NONE', "
            "'GPIB_CONNECT_MODE_PHYSICAL', 'STARTUP_STATE_UNKNOWN']");
  EXPECT_EQ(Eval("[n for n in vars(measexe) if n.isupper()][-1]"), "STARTUP_STATE_OFFLINE");
  EXPECT_EQ(Eval("[n for n in vars(measexe) if n.startswith('KEY_')][:2]"),
            "['KEY_FREQUENCY_CHANNEL', 'KEY_SPAN']");
}

TEST_F(ApplicationModulesTest, ReasonSubsetsAndXyTimeConstants) {
  EXPECT_EQ(Eval("len([n for n in vars(measColor) if n.startswith('REASON_')])"), "8");
  EXPECT_EQ(Eval("len([n for n in vars(measTime) if n.startswith('REASON_')])"), "9");
  EXPECT_EQ(Eval("len([n for n in vars(measWave) if n.startswith('REASON_')])"), "13");
  EXPECT_EQ(Eval("(hasattr(measColor, 'REASON_Z'), measColor.REASON_TIMESTAMP, hasattr(measTime, 'REASON_TIMESTAMP'))"),
            "(False, 12, False)");
  EXPECT_EQ(Eval("(measTime.REASON_VISIBLE, measWave.REASON_MONITOR)"), "(10, 11)");
  EXPECT_EQ(Eval("(measXyTime.MAX_DATA_NUM, measXyTime.SYMBOL_MASK_BOTH, measXyTime.SYMBOL_XY_TYPE_BOTTOM)"),
            "(1000000, 49152, 6)");
  EXPECT_EQ(Eval("len([n for n in vars(measXyTime) if n.isupper()])"), "26");
  EXPECT_EQ(Eval("[n for n in vars(measMenu) if n.isupper()]"), "[]");
}

TEST(ModuleRowsTable, AFixedOrderRefusesStrangersAndSecondFills) {
  ModuleRows rows("measDemo", {"First", "Second"});
  rows.Fill("Second", Answer);
  EXPECT_THROW(rows.Fill("Second", Answer), std::logic_error);
  EXPECT_THROW(rows.Fill("Third", Answer), std::logic_error);
  ModuleRows open("measOpen");
  open.Fill("B", Answer);
  open.Fill("A", Answer);
  ASSERT_EQ(open.MethodTable().size(), 2u);
  EXPECT_STREQ(open.MethodTable()[0].ml_name, "B");
  EXPECT_EQ(open.MethodTable()[1].ml_flags, METH_VARARGS);
}

}  // namespace
}  // namespace tavik::testing
