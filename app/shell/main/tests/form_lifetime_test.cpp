#include "shell/form_lifetime.h"

#include <QPointer>

#include "readout/unit_readout.h"
#include "shell_fixture.h"

namespace tavik::testing {
namespace {

// Destroy(id) of readout forms; Create is the modules' CreateForm.
PyObject* Destroy(PyObject* self, PyObject* args) {
  int id = 0;
  if (!PyArg_ParseTuple(args, "i:Destroy", &id)) return nullptr;
  return DestroyForm<TFormReadout>(self, id, "Destroy");
}

class FormLifetime : public MainApplicationTest {
 protected:
  void SetUp() override {
    MainApplicationTest::SetUp();
    PythonLock lock(app->DataModule());
    RegisterAppModule(app->DataModule(), {"measForms",
                                          {{"Create", GuiFunction<CreateForm<TFormReadout>>, METH_VARARGS, "Create"},
                                           {"Destroy", GuiFunction<Destroy>, METH_VARARGS, "Destroy"}},
                                          {}});
    app->DataModule().Engine().ExecStrings({"import measForms"});
  }

  std::string Outcome(const std::string& call) {
    Exec(app->DataModule(), {"try:", "    " + call, "    outcome = 'ok'", "except Exception as error:",
                             "    outcome = type(error).__name__ + ': ' + str(error)"});
    return Eval(app->DataModule(), "outcome");
  }
  TFormReadout* Slot(int id) { return app->DataModule().Forms().FormAs<TFormReadout>(id); }
};

TEST_F(FormLifetime, CreateTakesTheSlotAndPlacesAndShowsTheForm) {
  Main().move(100, 50);
  Pump();
  ASSERT_EQ(Outcome("measForms.Create(17, 10, 20, 120, 60)"), "ok");
  TFormReadout* shown = Slot(17);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->Tag(), 17);
  EXPECT_TRUE(shown->isVisible());
  const MainWindowOrigin origin = app->Shell().MainWindowPlacement();
  EXPECT_EQ(shown->geometry(), QRect(origin.left + 10, origin.clientTop + 20, 120, 60));
  EXPECT_EQ(shown->Palette(), &Main().Palette());

  // A second Create replaces it in the slot; the first stays alive.
  QPointer<TFormReadout> first(shown);
  ASSERT_EQ(Outcome("measForms.Create(17, 0, 0, 0, 0)"), "ok");
  EXPECT_NE(Slot(17), shown);
  EXPECT_FALSE(Slot(17)->isVisible());  // no size: not shown
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first.isNull());
}

TEST_F(FormLifetime, DestroyEmptiesTheSlotAndRefusesWhatItCannotRelease) {
  ASSERT_EQ(Outcome("measForms.Create(18, 0, 0, 50, 50)"), "ok");
  QPointer<TFormReadout> form(Slot(18));
  EXPECT_EQ(Outcome("measForms.Destroy(18)"), "ok");
  EXPECT_EQ(Slot(18), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(Outcome("measForms.Destroy(18)"), "SystemError: Destroy: object id 18 holds no form of this kind");
  EXPECT_EQ(Outcome("measForms.Destroy(26)"), "SystemError: Destroy: object id 26 is no form slot");
  EXPECT_EQ(Outcome("measForms.Create(5, 0, 0, 1, 1)"), "SystemError: Create: object id 5 is no form slot");
  EXPECT_EQ(Outcome("measForms.Create(1, 2)"), "TypeError: Create() takes exactly 5 arguments (2 given)");
}

}  // namespace
}  // namespace tavik::testing
