#pragma once

#include <cstdint>

#include "win/event.h"
#include "win/types.h"

namespace ftdi {

// The calls of FTDI's D2XX interface that this system uses, under their
// names, with their status codes. They work on the current backend
// (ftdi/backend.h): real devices through libftdi1, or a simulated bus.

using win::DWORD;
using FT_STATUS = DWORD;
using FT_DEVICE = DWORD;
using FT_HANDLE = void*;

inline constexpr FT_STATUS FT_OK = 0;
inline constexpr FT_STATUS FT_INVALID_HANDLE = 1;
inline constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
inline constexpr FT_STATUS FT_IO_ERROR = 4;
inline constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
inline constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
inline constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_ERASE = 8;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_WRITE = 9;
inline constexpr FT_STATUS FT_FAILED_TO_WRITE_DEVICE = 10;
inline constexpr FT_STATUS FT_EEPROM_READ_FAILED = 11;
inline constexpr FT_STATUS FT_EEPROM_WRITE_FAILED = 12;
inline constexpr FT_STATUS FT_EEPROM_ERASE_FAILED = 13;
inline constexpr FT_STATUS FT_EEPROM_NOT_PRESENT = 14;
inline constexpr FT_STATUS FT_EEPROM_NOT_PROGRAMMED = 15;
inline constexpr FT_STATUS FT_INVALID_ARGS = 16;
inline constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
inline constexpr FT_STATUS FT_OTHER_ERROR = 18;

// Flags of FT_ListDevices and FT_W32_CreateFile.
inline constexpr DWORD FT_LIST_NUMBER_ONLY = 0x80000000;
inline constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;
inline constexpr DWORD FT_OPEN_BY_DESCRIPTION = 2;

// Device types of FT_GetDeviceInfo.
inline constexpr FT_DEVICE FT_DEVICE_BM = 0;
inline constexpr FT_DEVICE FT_DEVICE_AM = 1;
inline constexpr FT_DEVICE FT_DEVICE_100AX = 2;
inline constexpr FT_DEVICE FT_DEVICE_UNKNOWN = 3;
inline constexpr FT_DEVICE FT_DEVICE_2232C = 4;
inline constexpr FT_DEVICE FT_DEVICE_232R = 5;
inline constexpr FT_DEVICE FT_DEVICE_2232H = 6;
inline constexpr FT_DEVICE FT_DEVICE_4232H = 7;
inline constexpr FT_DEVICE FT_DEVICE_232H = 8;

// Values of the W32-style calls.
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr DWORD PURGE_TXABORT = 0x01;
inline constexpr DWORD PURGE_RXABORT = 0x02;
inline constexpr DWORD PURGE_TXCLEAR = 0x04;
inline constexpr DWORD PURGE_RXCLEAR = 0x08;
inline constexpr DWORD ERROR_IO_INCOMPLETE = 996;
inline constexpr DWORD ERROR_IO_PENDING = 997;
inline const FT_HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<FT_HANDLE>(~uintptr_t{0});

// The record of one overlapped transfer. Internal is nonzero while the
// transfer is pending, InternalHigh holds its byte count once done, and the
// event (when there is one) is set when it completes.
struct OVERLAPPED {
  uintptr_t Internal = 0;
  uintptr_t InternalHigh = 0;
  DWORD Offset = 0;
  DWORD OffsetHigh = 0;
  win::NamedEvent* hEvent = nullptr;
};

struct SECURITY_ATTRIBUTES;

// Adds a vendor and product identifier to those the real backend looks for
// beside FTDI's own (vendor 0x0403); product 0 stands for every product.
FT_STATUS FT_SetVIDPID(DWORD vid, DWORD pid);

// With FT_LIST_NUMBER_ONLY: *(DWORD*)arg1 = the number of devices. Other
// forms are not offered (FT_NOT_SUPPORTED).
FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags);

// Opens the device at that index of the list.
FT_STATUS FT_Open(int index, FT_HANDLE* handle);
FT_STATUS FT_Close(FT_HANDLE handle);

// Type, identifier (vendor << 16 | product), serial number (16 bytes) and
// description (64 bytes), each zero-terminated; any pointer may be null.
FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, FT_DEVICE* type, DWORD* id, char* serialNumber,
                           char* description, void* dummy);

// Opens a device by its description (FT_OPEN_BY_DESCRIPTION) or serial
// number (FT_OPEN_BY_SERIAL_NUMBER) in the flags; INVALID_HANDLE_VALUE when
// none matches.
FT_HANDLE FT_W32_CreateFile(const char* name, DWORD access, DWORD shareMode,
                            SECURITY_ATTRIBUTES* security, DWORD creation, DWORD flagsAndAttributes,
                            void* templateFile);
bool FT_W32_CloseHandle(FT_HANDLE handle);

// Starts a read of exactly toRead bytes. True when it completed at once;
// false with ERROR_IO_PENDING when it goes on (the record's event is set when
// it is done). One read at a time per handle. Closing the handle abandons it.
bool FT_W32_ReadFile(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read,
                     OVERLAPPED* overlapped);
bool FT_W32_WriteFile(FT_HANDLE handle, const void* buffer, DWORD toWrite, DWORD* written,
                      OVERLAPPED* overlapped);

// The byte count of a finished transfer; while it runs, false with
// ERROR_IO_INCOMPLETE, or with wait, after it has finished.
bool FT_W32_GetOverlappedResult(FT_HANDLE handle, OVERLAPPED* overlapped, DWORD* transferred,
                                bool wait);
DWORD FT_W32_GetLastError(FT_HANDLE handle);
bool FT_W32_PurgeComm(FT_HANDLE handle, DWORD flags);

FT_STATUS FT_StopInTask(FT_HANDLE handle);
FT_STATUS FT_RestartInTask(FT_HANDLE handle);
FT_STATUS FT_ResetDevice(FT_HANDLE handle);

}  // namespace ftdi
