#include <gtest/gtest.h>

#include "pyengine/engine.h"

namespace {

TEST(EngineAbsent, GettingTheEngineBeforeItWasCreatedIsAnEngineError) {
  try {
    pyengine::GetPythonEngine();
    FAIL() << "no error";
  } catch (const pyengine::EngineError& error) {
    EXPECT_STREQ(error.what(), "No Python engine was created");
  }
  pyengine::Engine& created = pyengine::CreatePythonEngine();
  EXPECT_EQ(&pyengine::GetPythonEngine(), &created);
  EXPECT_EQ(&pyengine::CreatePythonEngine(), &created);
}

}  // namespace
