#include <gtest/gtest.h>

#include "forms/script_glue.h"

namespace tavik {
namespace {

using Lines = std::vector<std::string>;

TEST(ScriptGlue, BaseViewFormLines) {
  EXPECT_EQ(ViewBaseGlueLines("View3", "app.views[2]"),
            (Lines{
                "def View3Activate():",
                "  app.views[2].OnActivate()",
                "def View3DrawNotes(Graph, Width, Height, BitmapCanvas):",
                "  try:",
                "    app.views[2].OnDrawNotes",
                "  except:",
                "    app.views[2].OnMgDrawNotes(Graph, Width, Height, BitmapCanvas)",
                "  else:",
                "    app.views[2].OnDrawNotes(Width, Height, BitmapCanvas)",
            }));
}

TEST(ScriptGlue, EventWithResultReturnsBothCalls) {
  EXPECT_EQ(EventFunctionLines("View1", "o", {"GetPoints", {"Count", "Points"}, true}),
            (Lines{
                "def View1GetPoints(Graph, Count, Points):",
                "  try:",
                "    o.OnGetPoints",
                "  except:",
                "    return o.OnMgGetPoints(Graph, Count, Points)",
                "  else:",
                "    return o.OnGetPoints(Count, Points)",
            }));
  EXPECT_EQ(EventFunctionLines("View2", "o", {"Draw", {}, false})[6], "    o.OnDraw()");
}

TEST(ScriptGlue, ArrayFunctionUsesNumpyWithExplicitTypes) {
  EXPECT_EQ(ZerosFunctionLines("View4"),
            (Lines{
                "import numpy",
                "def View4zeros(n, typecode):",
                "  return numpy.zeros((n,), {108: numpy.int32, 100: numpy.float64}[typecode])",
            }));
  EXPECT_EQ(kIntArrayTypecode, 'l');
  EXPECT_EQ(kFloatArrayTypecode, 'd');
}

}  // namespace
}  // namespace tavik
