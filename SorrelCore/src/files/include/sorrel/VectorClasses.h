#pragma once

// The vector classes and the self-test recorder by name only, for headers
// that take them by reference.

namespace Sorrel {

class UnitTestRecorder;
class VecCplx32;
class VecCplx64;
class VecReal32;
class VecReal64;
class VecUInt8;
class VecInt16;

}  // namespace Sorrel
