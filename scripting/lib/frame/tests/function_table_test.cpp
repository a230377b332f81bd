#include <cstdint>
#include <type_traits>

#include "frame/module.h"

namespace {

using Table = frame::FunctionTable<int32_t (*)(const char*), void (*)(uint32_t, uint16_t), frame::EndOfTable>;

// Each row's type comes from the table; a binding written with another type
// is refused at compile time.
static_assert(Table::kCount == 2);
static_assert(std::is_same_v<decltype(frame::Bound<Table, 0>(nullptr)), int32_t (*)(const char*)>);
static_assert(std::is_same_v<decltype(frame::Bound<Table, 1>(nullptr)), void (*)(uint32_t, uint16_t)>);
static_assert(frame::kBindsAs<Table, 1, void (*)(uint32_t, uint16_t)>);
static_assert(!frame::kBindsAs<Table, 1, void (*)(uint32_t, uint32_t)>);
static_assert(!frame::kBindsAs<Table, 0, int32_t (*)(char*)>);
static_assert(!std::is_convertible_v<decltype(frame::Bound<Table, 0>(nullptr)), void (*)()>);
static_assert(!std::is_invocable_v<decltype(frame::Bound<Table, 0>(nullptr)), int, int>);

// A row past the end is no type at all.
template <size_t Index>
concept HasRow = requires { typename frame::FunctionAt<Table, Index>; };
static_assert(HasRow<1> && !HasRow<2>);

}  // namespace
