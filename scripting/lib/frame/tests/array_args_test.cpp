#include "frame/array_args.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace array_args_test {

class Length32Rule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Py_IsInitialized()) Py_InitializeEx(0);
  }
};

// A length up to INT32_MAX passes as it is; one above is refused with
// OverflowError before any library could see it.
TEST_F(Length32Rule, PassesUpToInt32MaxAndRefusesAbove) {
  struct Case {
    Py_ssize_t length;
    bool passes;
  };
  const Case cases[] = {{0, true}, {1, true}, {Py_ssize_t{INT32_MAX}, true}, {Py_ssize_t{INT32_MAX} + 1, false},
                        {Py_ssize_t{1} << 40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    int32_t count = -5;
    EXPECT_EQ(frame::Length32(c.length, count), c.passes);
    if (c.passes) {
      EXPECT_EQ(count, c.length);
      EXPECT_FALSE(PyErr_Occurred());
    } else {
      EXPECT_EQ(count, -5);
      EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_OverflowError));
      PyErr_Clear();
    }
  }
  EXPECT_TRUE(frame::Lengths32({3, Py_ssize_t{INT32_MAX}}));
  EXPECT_FALSE(frame::Lengths32({3, Py_ssize_t{INT32_MAX} + 1, 4}));
  EXPECT_TRUE(PyErr_ExceptionMatches(PyExc_OverflowError));
  PyErr_Clear();
}

}  // namespace array_args_test
