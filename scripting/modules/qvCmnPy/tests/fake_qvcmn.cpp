// A qvCmn of the tests' own for qvCmnPy: the recording fake of qvCmn's
// interface list, so a test sees what the module hands over (the date and
// time calls among them, instead of reaching the wall clock) and what it
// makes of the answers.
#include "cmn/qvcmn_interface.h"
#include "tavik/c_interface_fake.h"

TAVIK_C_RECORDING_FAKE(QVCMN_INTERFACE, qvcmn::kTextRoom)
