#include "tavik/c_interface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>

// A small library's interface list and its exports, as a library writes them.
#define C_INTERFACE_TEST_LIST(X)                                                              \
  X(int32_t, CInterfaceTestScale, (int32_t value, double factor), (value, factor), ())        \
  X(void, CInterfaceTestName, (const char* key, char* text), (key, text), (OutText(text)))    \
  X(uint16_t, CInterfaceTestWord, (), (), ())

namespace c_interface_test {
TAVIK_C_INTERFACE(C_INTERFACE_TEST_LIST)
}  // namespace c_interface_test

extern "C" int32_t CInterfaceTestScale(int32_t value, double factor) { return int32_t(value * factor); }
extern "C" void CInterfaceTestName(const char*, char* text) { text[0] = '\0'; }
extern "C" uint16_t CInterfaceTestWord() { return 0x1332; }

// Every definition above has its listed type, so this compiles.
TAVIK_CHECK_C_EXPORTS(C_INTERFACE_TEST_LIST)

// Definitions that differ from their rows, one way each.
int64_t MistypedResult(int32_t, double);
int32_t MistypedParameter(int32_t, float);
int32_t MistypedOrder(double, int32_t);
void MistypedConstness(char*, char*);
void MistypedCount(const char*);

namespace c_interface_test {
namespace {

// What TAVIK_CHECK_C_EXPORTS asks of each export: a definition matches its
// row only with the same result and the same parameter types in order.
static_assert(tavik::kDefinedAsListed<decltype(&::CInterfaceTestScale), fn::CInterfaceTestScale>);
static_assert(tavik::kDefinedAsListed<decltype(&::CInterfaceTestName), fn::CInterfaceTestName>);
static_assert(!tavik::kDefinedAsListed<decltype(&::MistypedResult), fn::CInterfaceTestScale>);
static_assert(!tavik::kDefinedAsListed<decltype(&::MistypedParameter), fn::CInterfaceTestScale>);
static_assert(!tavik::kDefinedAsListed<decltype(&::MistypedOrder), fn::CInterfaceTestScale>);
static_assert(!tavik::kDefinedAsListed<decltype(&::MistypedConstness), fn::CInterfaceTestName>);
static_assert(!tavik::kDefinedAsListed<decltype(&::MistypedCount), fn::CInterfaceTestName>);

// The function types and the typed table a front binds come from the same rows.
static_assert(std::is_same_v<fn::CInterfaceTestScale, int32_t (*)(int32_t, double)>);
static_assert(std::is_same_v<fn::CInterfaceTestWord, uint16_t (*)()>);
static_assert(Entries::kCount == 3 && kEntryCount == 3);
static_assert(frame::kBindsAs<Entries, kCInterfaceTestName, void (*)(const char*, char*)>);
static_assert(!frame::kBindsAs<Entries, kCInterfaceTestName, void (*)(char*, char*)>);

TEST(CInterface, PositionsAndNamesFollowTheList) {
  EXPECT_EQ(kCInterfaceTestScale, 0u);
  EXPECT_EQ(kCInterfaceTestWord, 2u);
  const std::string names[] = {"CInterfaceTestScale", "CInterfaceTestName", "CInterfaceTestWord"};
  for (size_t i = 0; i < kEntryCount; ++i) EXPECT_EQ(kNames[i], names[i]) << i;
}

TEST(CInterface, ATableRowCallsTheDefinitionAsListed) {
  const fn::CInterfaceTestScale scale = &::CInterfaceTestScale;
  EXPECT_EQ(scale(4, 2.5), 10);
}

}  // namespace
}  // namespace c_interface_test
