// A process of its own: the environment is set up before the interpreter
// starts, as a user's shell might leave it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "python_test_support.h"

namespace {

namespace fs = std::filesystem;

// The environment is prepared inside the test, before the engine starts.
class EngineEnvironment : public EngineTest {
 protected:
  static void SetUpTestSuite() {}
};

// Only the allocator choice is taken: a sanitizer build relies on it.
TEST_F(EngineEnvironment, PythonVariablesAndTheUsersSitePackagesAreIgnoredButTheAllocator) {
  const fs::path root = fs::temp_directory_path() / ("pyengine_environment_" + std::to_string(getpid()));
  const fs::path fake = root / "path" / "numpy";
  const fs::path userSite = root / "user" / "lib" / "python3.11" / "site-packages" / "numpy";
  for (const fs::path& folder : {fake, userSite}) {
    fs::create_directories(folder);
    std::ofstream(folder / "__init__.py") << "raise ImportError('a foreign numpy was imported')\n";
  }
  setenv("PYTHONPATH", (root / "path").c_str(), 1);
  setenv("PYTHONUSERBASE", (root / "user").c_str(), 1);
  setenv("PYTHONHOME", (root / "nowhere").c_str(), 1);  // taken, the interpreter could not start
  setenv("PYTHONMALLOC", "malloc", 1);

  pyengine::CreatePythonEngine();
  EXPECT_EQ(EvalText("__import__('numpy').__file__.startswith('/usr/')"), "True");
  EXPECT_EQ(EvalText("any(p.startswith('" + root.string() + "') for p in __import__('sys').path)"),
            "False");
  EXPECT_EQ(EvalText("(__import__('sys').flags.ignore_environment, __import__('sys').flags.no_user_site)"),
            "(1, 1)");
  // Blocks of the interpreter's own allocator; none when malloc serves it.
  EXPECT_EQ(EvalText("__import__('sys').getallocatedblocks()"), "0");
  fs::remove_all(root);
}

}  // namespace
