#pragma once

// The GPIB library "GPIB-32.DLL" (file GPIB-32.so) as its callers bind it:
// the ib* calls, the IEEE 488.2 calls and the status variables, over a
// simulated bus that every instance of the library in this user's session
// shares (see gpibbus). Callers load it by name and bind these names; this
// header gives the types and the values of the status word, error codes and
// settings the calls use.
//
// Every call sets the calling thread's status word, and the error code and
// byte count where the call defines them, then copies the three to user_ibsta,
// user_iberr and user_ibcnt. The error code is meaningful after a call whose
// status has ERR, and after the settings calls that report the previous value
// there (ibtmo, ibpad, ibsad, ibeot, ibeos, ibconfig). Only transfers (ibrd,
// ibwrt) set the byte count.
//
// The bus behaves as a handshaken one: a write ends when the listener has
// taken its last byte, a read when its count is full or a byte ends it (EOI,
// or the EOS byte when REOS is set); bytes a read leaves stay with the talker
// for the next read. A device call to an address where no board is online
// fails at once with ENOL, and so does a transfer whose peer leaves the bus
// (its process ends, or it goes offline). Device clear aborts the device's
// transfer with EABO. Time limits are the descriptor's code; code 0, and a
// wait whose mask lacks TIMO, wait without limit, as the caller asked, until
// the condition comes or the bus goes.
//
// ibrsc, ibrdfA, ibwrtfA and the IEEE 488.2 calls are exported for binding
// only: the system never calls them, and they report ERR with ECAP.

#include <cstdint>

namespace gpib {

// Status word bits.
inline constexpr int ERR = 0x8000;   // the call failed: see the error code
inline constexpr int TIMO = 0x4000;  // the time limit ran out
inline constexpr int END = 0x2000;   // a read ended with EOI or the EOS byte
inline constexpr int SRQI = 0x1000;  // a device asks for service (controller)
inline constexpr int RQS = 0x0800;   // this device asks for service
inline constexpr int CMPL = 0x0100;  // the call has completed
inline constexpr int LOK = 0x0080;   // local lockout
inline constexpr int REM = 0x0040;   // remote state
inline constexpr int CIC = 0x0020;   // controller in charge
inline constexpr int ATN = 0x0010;   // attention asserted
inline constexpr int TACS = 0x0008;  // addressed to talk
inline constexpr int LACS = 0x0004;  // addressed to listen
inline constexpr int DTAS = 0x0002;  // group execute trigger received
inline constexpr int DCAS = 0x0001;  // device clear received

// Error codes.
inline constexpr int EDVR = 0;   // library or bus unusable, or a bad descriptor
inline constexpr int ECIC = 1;   // the call needs the controller in charge
inline constexpr int ENOL = 2;   // no listener or talker: the peer is not on the bus
inline constexpr int EADR = 3;   // not addressed as the call needs
inline constexpr int EARG = 4;   // an argument out of range
inline constexpr int ESAC = 5;   // not the system controller
inline constexpr int EABO = 6;   // the transfer was aborted (time limit, device clear)
inline constexpr int ENEB = 7;   // no such board, or the board is offline
inline constexpr int ECAP = 11;  // the simulated bus does not offer this call

// Time-limit codes: 0 no limit, 1 to 17 from 10 us to 1000 s.
inline constexpr int TNONE = 0;
inline constexpr int T10us = 1;
inline constexpr int T30us = 2;
inline constexpr int T100us = 3;
inline constexpr int T300us = 4;
inline constexpr int T1ms = 5;
inline constexpr int T3ms = 6;
inline constexpr int T10ms = 7;
inline constexpr int T30ms = 8;
inline constexpr int T100ms = 9;
inline constexpr int T300ms = 10;
inline constexpr int T1s = 11;
inline constexpr int T3s = 12;
inline constexpr int T10s = 13;
inline constexpr int T30s = 14;
inline constexpr int T100s = 15;
inline constexpr int T300s = 16;
inline constexpr int T1000s = 17;

// End-of-string mode (ibeos, ibdev): the EOS byte in the low 8 bits, and
inline constexpr int REOS = 0x0400;  // a read ends at the EOS byte
inline constexpr int XEOS = 0x0800;  // a write sends EOI with the EOS byte
inline constexpr int BIN = 0x1000;   // compare all 8 bits (else the low 7)

// ibconfig options the library keeps. Those marked "kept" only store their
// value: the simulated bus has no DMA, timing or protection to change.
inline constexpr int IbcPAD = 0x01;
inline constexpr int IbcSAD = 0x02;
inline constexpr int IbcTMO = 0x03;
inline constexpr int IbcEOT = 0x04;
inline constexpr int IbcCICPROT = 0x08;  // kept
inline constexpr int IbcEOSrd = 0x0C;
inline constexpr int IbcEOSwrt = 0x0D;
inline constexpr int IbcEOScmp = 0x0E;
inline constexpr int IbcEOSchar = 0x0F;
inline constexpr int IbcTIMING = 0x11;   // kept
inline constexpr int IbcDMA = 0x12;      // kept
inline constexpr int IbcEndBitIsNormal = 0x1A;

// An IEEE 488.2 address: primary address in the low byte, secondary in the high.
using Addr4882_t = uint16_t;

// The signatures of the exports. Descriptor-based calls return the status
// word; "ud" is a descriptor from ibfind/ibfindA (the board "GPIB0",
// descriptor 0) or ibdev (a device). The IEEE 488.2 calls (DevClear,
// FindLstn, ReadStatusByte, Receive, Send, SendIFC, WaitSRQ) return nothing.
using GpibFind = int (*)(const char* name);
using GpibDev = int (*)(int boardIndex, int pad, int sad, int tmo, int eot, int eos);
using GpibSet = int (*)(int ud, int value);  // ibonl, ibpad, ibsad, ibtmo, ibeot, ibeos, ibrsv, ibrsc
using GpibRead = int (*)(int ud, void* buffer, int32_t count);
using GpibWrite = int (*)(int ud, const void* buffer, int32_t count);
using GpibPoll = int (*)(int ud, char* statusByte);
using GpibAct = int (*)(int ud);  // ibclr, ibtrg
using GpibWait = int (*)(int ud, int mask);
using GpibConfig = int (*)(int ud, int option, int value);
using GpibFile = int (*)(int ud, const char* file);  // ibrdfA, ibwrtfA
using GpibThreadValue = int32_t (*)();               // ThreadIbsta, ThreadIberr, ThreadIbcntl

}  // namespace gpib
