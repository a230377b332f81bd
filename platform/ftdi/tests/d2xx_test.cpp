/*
 * Tests the FT_ calls and the Win32-style FT_W32_ calls against a simulated bus instead of
 * hardware. The fixture installs its own bus as the backend before each test, so a test starts
 * with nothing plugged in. A test then plugs devices, opens one and plays the device's side with
 * calls such as Send or SetWritesFail, while it checks results, last errors and the event.
 * Overlapped calls share one record and one event, so a read must end before the next one starts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ftdi/d2xx.h"
#include "ftdi/simulated_bus.h"

namespace ftdi {
namespace {

constexpr DWORD kAdapterId = 0x12345660;
constexpr DWORD kFtdiId = 0x04036001;

class D2xxTest : public ::testing::Test {
 protected:
  // bus_ is a member, so it outlives TearDown, which takes the pointer away before the bus is
  // destroyed.
  void SetUp() override { SetBackend(&bus_); }
  void TearDown() override { SetBackend(nullptr); }

  // FT_OPEN_BY_DESCRIPTION makes the name match the description. The result is
  // INVALID_HANDLE_VALUE when no plugged device has it.
  FT_HANDLE OpenAdapter() {
    return FT_W32_CreateFile("Probe Adapter", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | FT_OPEN_BY_DESCRIPTION, nullptr);
  }

  FT_HANDLE PlugAndOpenAdapter() {
    bus_.Plug(adapter_);
    return OpenAdapter();
  }

  // The read record with its manual-reset event.
  std::unique_ptr<win::NamedEvent> event_ = win::NamedEvent::Create("", true, false);
  // Members are initialised in order of declaration, so event_ must stay above this line.
  OVERLAPPED record_ = {0, 0, 0, 0, event_.get()};

  SimulatedBus bus_;
  // Neither device is on the bus yet: each test decides when it is plugged and so which index it
  // gets.
  std::shared_ptr<SimulatedDevice> adapter_ = SimulatedBus::MakeDevice(kAdapterId, "Probe Adapter", "PA1");
  std::shared_ptr<SimulatedDevice> other_ = SimulatedBus::MakeDevice(kFtdiId, "FT232R USB UART", "OT1");
};

TEST_F(D2xxTest, ListsOpensAndDescribesDevicesByIndex) {
  // 99 shows that the call really writes the zero.
  DWORD count = 99;
  ASSERT_EQ(FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
  EXPECT_EQ(count, 0u);
  // Plug order sets the index: other_ becomes 0 and adapter_ 1, which the id and strings below
  // confirm.
  bus_.Plug(other_);
  bus_.Plug(adapter_);
  ASSERT_EQ(FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY), FT_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(FT_ListDevices(&count, nullptr, 0), FT_NOT_SUPPORTED);

  FT_HANDLE handle = nullptr;
  ASSERT_EQ(FT_Open(1, &handle), FT_OK);
  FT_DEVICE type = 0;
  DWORD id = 0;
  char serial[16], description[64];
  ASSERT_EQ(FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr), FT_OK);
  EXPECT_EQ(id, kAdapterId);
  EXPECT_STREQ(description, "Probe Adapter");
  EXPECT_STREQ(serial, "PA1");
  EXPECT_EQ(FT_Close(handle), FT_OK);
  EXPECT_EQ(FT_Close(handle), FT_INVALID_HANDLE);
  EXPECT_EQ(FT_GetDeviceInfo(handle, &type, &id, serial, description, nullptr), FT_INVALID_HANDLE);
  // With two devices the indexes are 0 and 1, so 2 is the first past the end.
  EXPECT_EQ(FT_Open(2, &handle), FT_DEVICE_NOT_FOUND);

  // The device's own status must reach the caller, and a failed open must leave no handle counted.
  adapter_->SetOpenStatus(FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(FT_Open(1, &handle), FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(bus_.OpenHandles(), 0);
}

TEST_F(D2xxTest, CreateFileFindsTheDeviceByDescriptionOnly) {
  bus_.Plug(other_);
  EXPECT_EQ(OpenAdapter(), INVALID_HANDLE_VALUE);
  FT_HANDLE handle = PlugAndOpenAdapter();
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(bus_.OpenHandles(), 1);
  EXPECT_TRUE(FT_W32_CloseHandle(handle));
  EXPECT_EQ(bus_.OpenHandles(), 0);
  // The adapter is still plugged in, but without FT_OPEN_BY_DESCRIPTION its description is not
  // accepted as a name.
  EXPECT_EQ(FT_W32_CreateFile("Probe Adapter", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                              nullptr),
            INVALID_HANDLE_VALUE);
}

TEST_F(D2xxTest, OverlappedReadPendsUntilTheBytesComeAndSetsTheEvent) {
  FT_HANDLE handle = PlugAndOpenAdapter();
  uint8_t buffer[4] = {};
  DWORD got = 0;
  // False with ERROR_IO_PENDING means the read has started, not failed. The buffer has one byte
  // more than the read asks for, to show an overrun.
  EXPECT_FALSE(FT_W32_ReadFile(handle, buffer, 3, &got, &record_));
  EXPECT_EQ(FT_W32_GetLastError(handle), ERROR_IO_PENDING);
  EXPECT_FALSE(FT_W32_GetOverlappedResult(handle, &record_, &got, false));
  EXPECT_EQ(FT_W32_GetLastError(handle), ERROR_IO_INCOMPLETE);
  EXPECT_EQ(event_->Wait(0), win::WAIT_TIMEOUT);

  // Two of three bytes do not complete the read, so the event stays unset.
  adapter_->Send({1, 2});
  EXPECT_EQ(event_->Wait(0), win::WAIT_TIMEOUT);
  // Four bytes have now come for a read of three: 1, 2 and 3 are delivered, 4 stays queued and
  // buffer[3] keeps its 0.
  adapter_->Send({3, 4});
  EXPECT_EQ(event_->Wait(0), win::WAIT_OBJECT_0);
  ASSERT_TRUE(FT_W32_GetOverlappedResult(handle, &record_, &got, false));
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 4), (std::vector<uint8_t>{1, 2, 3, 0}));

  // The byte left over completes the next read at once, which resets the event first.
  EXPECT_TRUE(FT_W32_ReadFile(handle, buffer, 1, &got, &record_));
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_TRUE(FT_W32_CloseHandle(handle));
}

TEST_F(D2xxTest, PurgeAbortEndsTheReadAndClearsWhatWaits) {
  FT_HANDLE handle = PlugAndOpenAdapter();
  uint8_t buffer[8] = {};
  DWORD got = 0;
  EXPECT_FALSE(FT_W32_ReadFile(handle, buffer, 8, &got, &record_));
  adapter_->Send({9, 9});
  EXPECT_TRUE(FT_W32_PurgeComm(handle, PURGE_RXABORT | PURGE_RXCLEAR));
  EXPECT_EQ(adapter_->Purges(), 1);
  EXPECT_EQ(event_->Wait(0), win::WAIT_OBJECT_0);
  // An aborted read counts as a successful one of 0 bytes, and the two 9s that came before the
  // purge never reach the buffer.
  ASSERT_TRUE(FT_W32_GetOverlappedResult(handle, &record_, &got, false));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(buffer[0], 0);

  // The cleared bytes are gone: a new read waits for new ones.
  EXPECT_FALSE(FT_W32_ReadFile(handle, buffer, 1, &got, &record_));
  adapter_->Send({7});
  ASSERT_TRUE(FT_W32_GetOverlappedResult(handle, &record_, &got, true));
  EXPECT_EQ(buffer[0], 7);
  EXPECT_TRUE(FT_W32_CloseHandle(handle));
}

TEST_F(D2xxTest, ClosingAbandonsTheReadAndStoppedInputHoldsItBack) {
  FT_HANDLE handle = PlugAndOpenAdapter();
  uint8_t buffer[2] = {};
  DWORD got = 0;
  EXPECT_EQ(FT_StopInTask(handle), FT_OK);
  EXPECT_FALSE(FT_W32_ReadFile(handle, buffer, 1, &got, &record_));
  // While input is stopped, a byte that would satisfy the read leaves it pending; the restart
  // completes it.
  adapter_->Send({5});
  EXPECT_EQ(event_->Wait(0), win::WAIT_TIMEOUT);
  EXPECT_EQ(FT_RestartInTask(handle), FT_OK);
  EXPECT_EQ(event_->Wait(0), win::WAIT_OBJECT_0);

  // This read uses the second byte of the buffer, so a late delivery of 6 after the close would
  // show there.
  EXPECT_FALSE(FT_W32_ReadFile(handle, buffer + 1, 1, &got, &record_));
  EXPECT_TRUE(FT_W32_CloseHandle(handle));
  adapter_->Send({6});
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(adapter_->BytesRead(), 1u);
}

TEST_F(D2xxTest, WritesReachTheDeviceAndFailuresReadAsFalse) {
  FT_HANDLE handle = PlugAndOpenAdapter();
  OVERLAPPED record;
  // The zero in the middle proves that the block goes by its count and not as a string.
  const uint8_t block[3] = {0xA5, 0x00, 0x5A};
  DWORD written = 0;
  EXPECT_TRUE(FT_W32_WriteFile(handle, block, 3, &written, &record_));
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(adapter_->Written(), (std::vector<uint8_t>{0xA5, 0x00, 0x5A}));

  adapter_->SetWritesFail(true);
  EXPECT_FALSE(FT_W32_WriteFile(handle, block, 3, &written, &record_));
  // A write also returns false when pending, so the last error must differ for the caller to know
  // that waiting is useless.
  EXPECT_NE(FT_W32_GetLastError(handle), ERROR_IO_PENDING);
  EXPECT_EQ(FT_ResetDevice(handle), FT_OK);
  EXPECT_EQ(adapter_->Resets(), 1);

  bus_.Unplug(adapter_);
  // Writes are allowed again, so the next failure can come only from the unplugging.
  adapter_->SetWritesFail(false);
  EXPECT_FALSE(FT_W32_WriteFile(handle, block, 3, &written, &record_));
  EXPECT_TRUE(FT_W32_CloseHandle(handle));
  EXPECT_FALSE(FT_W32_WriteFile(handle, block, 3, &written, &record_));
}

TEST_F(D2xxTest, WatchersHearArrivalsAndRemovalsAfterTheListChanged) {
  std::vector<std::pair<UsbChange, DWORD>> heard;
  // Counting inside the callback shows that the list is already up to date when the watcher hears
  // of a change.
  auto watch = WatchUsbDevices([&](UsbChange change) {
    DWORD count = 0;
    FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY);
    heard.emplace_back(change, count);
  });
  ASSERT_NE(watch, nullptr);
  bus_.Plug(adapter_);
  bus_.NotifyOtherDevice(UsbChange::Arrival);
  bus_.Unplug(adapter_);
  // Ending the watch silences the last Plug, so four changes leave three entries. The other
  // device's arrival is heard but leaves the count at 1.
  watch.reset();
  bus_.Plug(adapter_);
  EXPECT_EQ(heard, (std::vector<std::pair<UsbChange, DWORD>>{
                       {UsbChange::Arrival, 1}, {UsbChange::Arrival, 1}, {UsbChange::Removal, 0}}));
}

}  // namespace
}  // namespace ftdi
