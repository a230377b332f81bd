#include "self_test_records.h"
#include "sorrel/DigitalSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Sorrel {
namespace {

TEST(DigitalSourceSelfTest, RecordsItsSevenCasesInOrderAndAllPass) {
  ExpectAllCasesPassInOrder(RunAndParse(DigitalSource::UnitTest), "DigitalSource",
                            {"PreChargeTime", "CheckLen", "GetMaxSpanLimit", "Get", "Apply", "Apply2", "Apply3"});
}

}  // namespace
}  // namespace Sorrel
