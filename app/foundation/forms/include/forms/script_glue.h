#pragma once

// The script lines a form generates when it is bound to a script object: one
// function per event, named by the form's prefix, that forwards the event to
// the object's method.

#include <string>
#include <vector>

namespace tavik {

struct GlueEvent {
  std::string name;               // "DrawNotes": function <prefix>DrawNotes
  std::vector<std::string> args;  // the event's own arguments, without Graph
  bool returnsResult = false;     // the form uses the method's result
};

// The event function: it calls On<name>(args) when the object has it, else
// OnMg<name>(Graph, args); "return " in front of both calls when the result
// is used.
std::vector<std::string> EventFunctionLines(const std::string& prefix, const std::string& object,
                                            const GlueEvent& event);

// The function that makes arrays for array arguments: <prefix>zeros(n,
// typecode) with typecode 108 for 32-bit integers and 100 for doubles.
std::vector<std::string> ZerosFunctionLines(const std::string& prefix);
inline constexpr int kIntArrayTypecode = 108;
inline constexpr int kFloatArrayTypecode = 100;

// The base view form's lines: <prefix>Activate() and <prefix>DrawNotes.
std::vector<std::string> ViewBaseGlueLines(const std::string& prefix, const std::string& object);

}  // namespace tavik
