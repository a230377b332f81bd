#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace tavik::ui::testing {

// Owns the process's application object: made on first use (offscreen in
// tests) and destroyed when the program's tests have run. The application's
// destructor runs Qt's clean-up routines, which release caches that are
// themselves statics (the hatch brush patterns): an application destroyed by
// the exit handlers would come after those caches and crash.
class TestAppOwner final : public ::testing::Environment {
 public:
  QApplication& App() {
    if (!app_) app_ = std::make_unique<QApplication>(argc_, argv_);
    return *app_;
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[14] = "widgets_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

// Registered before main, so its TearDown runs after the last test.
inline TestAppOwner* const kTestAppOwner =
    static_cast<TestAppOwner*>(::testing::AddGlobalTestEnvironment(new TestAppOwner));

inline QApplication& TestApp() { return kTestAppOwner->App(); }

}  // namespace tavik::ui::testing
