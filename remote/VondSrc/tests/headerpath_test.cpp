/*
 * Checks how a command's place in the parse tree is turned into a header. HeaderPath takes a leaf
 * node and finds the levels by following PathParent up to the root. BuildCanonical combines those
 * levels with the header that was typed, if there is one, while BuildLearnHeader writes a series
 * of headers in which each can be shortened against the one before. The tests build small trees
 * with TestPath and mostly compare the results as keyword lists, where "#n" marks a suffix.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bufferdriver.h"
#include "canonicalhead.h"
#include "eeinfo.h"
#include "keyworddef.h"
#include "iotesthelpers.h"
#include "scripteddevice.h"

namespace {

using vondtest::Keywords;
using vondtest::Scan;

using vond::CanonicalHead;
using vond::EeInfo;
using vond::HeaderPath;
using vond::KeywordDef;

// A parse-tree node of the test: a keyword definition and a parent.
class TestNode : public vond::PathNode {
 public:
  TestNode() = default;  // the root
  TestNode(const TestNode* parent, const KeywordDef& definition) : parent_(parent), definition_(definition) {}
  const vond::PathNode* PathParent() const override { return parent_; }
  // A node without a parent is the root, which stands for no keyword and therefore has no
  // definition.
  const KeywordDef* PathDefinition() const override { return parent_ != nullptr ? &definition_ : nullptr; }

 private:
  const TestNode* parent_ = nullptr;
  KeywordDef definition_;
};

// The fields go to KeywordDef::Assign in this order. The text is given in full, and shortLength
// says how many of its characters form the short keyword: 4 turns "SENSe" into SENS.
struct Level {
  const char* text;
  int shortLength;
  bool optional;
  int limit;
  bool explicitSuffix;
};

// The nodes of one command path below a root.
class TestPath {
 public:
  // Each node points to the one before it, the first to root_. The nodes sit behind unique_ptr so
  // that these pointers stay valid while the vector grows. As root_ is a member, a TestPath has to
  // stay where it was built.
  explicit TestPath(std::vector<Level> levels) {
    const TestNode* parent = &root_;
    for (const Level& level : levels) {
      KeywordDef definition;
      definition.Assign(level.text, level.shortLength, level.optional, level.limit, level.explicitSuffix, false);
      nodes_.push_back(std::make_unique<TestNode>(parent, definition));
      parent = nodes_.back().get();
    }
  }
  // With no levels the path starts at the root itself and has depth 0.
  HeaderPath Path() const { return HeaderPath(nodes_.empty() ? &root_ : nodes_.back().get()); }

 private:
  TestNode root_;
  std::vector<std::unique_ptr<TestNode>> nodes_;
};

// [:SENSe]:FREQuency:CENTer
TestPath SenseFrequencyCenter() {
  return TestPath({{"SENSe", 4, true, 1, false}, {"FREQuency", 4, false, 1, false}, {"CENTer", 4, false, 1, false}});
}
// :CALCulate4:MARKer2[:STATe]
TestPath CalculateMarkerState() {
  return TestPath({{"CALCulate", 4, false, 4, true}, {"MARKer", 4, false, 2, true}, {"STATe", 4, true, 1, false}});
}



TEST(HeaderPath, DepthAndElements) {
  const TestPath tree = SenseFrequencyCenter();
  const HeaderPath path = tree.Path();
  EXPECT_EQ(path.Depth(), 3);
  // Element 0 is the level next to the root, although the path is built from the leaf upwards.
  EXPECT_STREQ(path.Element(0).Text(), "SENSE");
  EXPECT_TRUE(path.Element(0).IsOptional());
  EXPECT_STREQ(path.Element(2).Text(), "CENTER");
  EXPECT_FALSE(path.IsCommonCommand());

  EXPECT_EQ(HeaderPath().Depth(), 0);
  EXPECT_EQ(TestPath({}).Path().Depth(), 0);  // the root itself
  EXPECT_TRUE(TestPath({{"*IDN", 4, false, 1, false}}).Path().IsCommonCommand());
  // A starred keyword makes a common command when it is the sole level; with a second level below
  // it the path is an ordinary one.
  EXPECT_FALSE(TestPath({{"*IDN", 4, false, 1, false}, {"X", 1, false, 1, false}}).Path().IsCommonCommand());
}

struct CanonicalRow {
  const char* typed;   // nullptr: no typed header
  bool longForm;
  const char* expected;
};

// With a typed header, levels left out by the sender are filled in from the tree, in long and
// short form alike. Without one, the long form still lists optional levels but the short form
// drops them. Suffixes come from what was typed: "CALCULATE4:MARKER1:STATE" keeps #1, while a
// keyword typed without a number gets none.
TEST(HeaderPath, CanonicalHeaderHasOneKeywordPerLevelOptionalLevelsIncluded) {
  const TestPath sense = SenseFrequencyCenter();
  const TestPath calculate = CalculateMarkerState();
  struct Row {
    const TestPath* tree;
    const char* typed;
    bool longForm;
    const char* expected;
  };
  const Row rows[] = {
      {&sense, ":SENSe:FREQuency:CENTer?", true, "SENSE FREQUENCY CENTER"},
      {&sense, "FREQ:CENT", true, "SENSE FREQUENCY CENTER"},
      {&sense, "sens:freq:cent", false, "SENS FREQ CENT"},
      {&sense, nullptr, true, "SENSE FREQUENCY CENTER"},
      {&sense, nullptr, false, "FREQ CENT"},
      {&calculate, "CALC3:MARK", true, "CALCULATE#3 MARKER STATE"},
      {&calculate, "CALC:MARK2:STAT", true, "CALCULATE MARKER#2 STATE"},
      {&calculate, "CALCULATE4:MARKER1:STATE", true, "CALCULATE#4 MARKER#1 STATE"},
      {&calculate, nullptr, true, "CALCULATE MARKER STATE"},
      {&calculate, nullptr, false, "CALC MARK"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed != nullptr ? row.typed : "(none)");
    CanonicalHead out = Scan("X:Y:Z");  // built afresh, whatever it held
    if (row.typed != nullptr) {
      const CanonicalHead typed = Scan(row.typed);
      row.tree->Path().BuildCanonical(out, &typed, row.longForm);
      // The leading colon and the question mark are properties of the typed header and are taken
      // over from it; the tree cannot supply them.
      EXPECT_EQ(out.IsRooted(), typed.IsRooted());
      EXPECT_EQ(out.IsQuery(), typed.IsQuery());
    } else {
      row.tree->Path().BuildCanonical(out, nullptr, row.longForm);
      EXPECT_FALSE(out.IsRooted() || out.IsQuery() || out.IsCommon());
    }
    EXPECT_EQ(Keywords(out), row.expected);
    out.CheckInvariants();
  }

  // An empty typed header counts as none.
  CanonicalHead out;
  const CanonicalHead empty;
  sense.Path().BuildCanonical(out, &empty, false);
  EXPECT_EQ(Keywords(out), "FREQ CENT");
}

TEST(HeaderPath, CanonicalHeaderOfACommonCommand) {
  const TestPath tree({{"*IDN", 4, false, 1, false}});
  CanonicalHead out;
  tree.Path().BuildCanonical(out, nullptr, true);
  // The common flag follows from the tree alone, as no typed header is given here; the query flag
  // below needs one.
  EXPECT_TRUE(out.IsCommon());
  EXPECT_EQ(Keywords(out), "*IDN");
  const CanonicalHead typed = Scan("*idn?");
  tree.Path().BuildCanonical(out, &typed, true);
  EXPECT_TRUE(out.IsCommon());
  EXPECT_TRUE(out.IsQuery());
  EXPECT_EQ(Keywords(out), "*IDN");
}

TEST(HeaderPath, LearnHeadersShareTheirLeadingKeywordsWithThePreviousOne) {
  const TestPath center = SenseFrequencyCenter();
  const TestPath span({{"SENSe", 4, true, 1, false}, {"FREQuency", 4, false, 1, false}, {"SPAN", 4, false, 1, false}});
  const TestPath marker = CalculateMarkerState();
  // One suffix per level, counted from the root and including optional levels: the first number
  // belongs to SENSe even when that keyword is not written.
  const int ones[] = {1, 1, 1};
  const int suffixes[] = {2, 2, 1};
  char text[128];

  CanonicalHead previous;
  CanonicalHead out;
  // Nothing precedes this header, so it is written from the root. SENSe is optional and has suffix
  // 1, hence it is left out.
  center.Path().BuildLearnHeader(out, previous, ones, false, false);
  EXPECT_STREQ(out.Format(text, sizeof text), ":FREQ:CENT");
  EXPECT_TRUE(out.IsRooted());

  span.Path().BuildLearnHeader(out, previous, ones, false, false);
  EXPECT_EQ(Keywords(out), "SPAN");
  EXPECT_FALSE(out.IsRooted());
  // Although "SPAN" alone was written, previous now holds the full path. The next header must be
  // compared with that, not with the shortened text.
  EXPECT_STREQ(previous.Format(text, sizeof text), ":FREQ:SPAN");

  // CALC differs from FREQ at the first level, so nothing can be shared and the header starts at
  // the root again.
  marker.Path().BuildLearnHeader(out, previous, suffixes, false, false);
  EXPECT_EQ(Keywords(out), "CALC#2 MARK#2");
  EXPECT_TRUE(out.IsRooted());

  // The same command again with shortening off, then on.
  marker.Path().BuildLearnHeader(out, previous, suffixes, false, true);
  EXPECT_EQ(Keywords(out), "CALC#2 MARK#2");
  EXPECT_TRUE(out.IsRooted());
  // CALC#2 matches the previous header and is dropped. MARK changes from 2 to 1, so sharing ends
  // there: a keyword counts as shared only with the same suffix. The 1 is written out because
  // MARKer is defined with an explicit suffix.
  const int otherMarker[] = {2, 1, 1};
  marker.Path().BuildLearnHeader(out, previous, otherMarker, false, false);
  EXPECT_EQ(Keywords(out), "MARK#1");
  EXPECT_FALSE(out.IsRooted());

  // Long form keeps the optional levels.
  previous.Clear();
  center.Path().BuildLearnHeader(out, previous, ones, true, false);
  EXPECT_EQ(Keywords(out), "SENSE FREQUENCY CENTER");
  // A suffix above 1 keeps an optional level in short form.
  previous.Clear();
  const int sense2[] = {2, 1, 1};
  center.Path().BuildLearnHeader(out, previous, sense2, false, false);
  EXPECT_EQ(Keywords(out), "SENS#2 FREQ CENT");
}

TEST(HeaderPath, LearnHeaderOfACommonCommandIsCommon) {
  const TestPath tree({{"*RST", 4, false, 1, false}});
  const int ones[] = {1};
  CanonicalHead previous;
  CanonicalHead out;
  tree.Path().BuildLearnHeader(out, previous, ones, false, false);
  EXPECT_TRUE(out.IsCommon());
  EXPECT_EQ(Keywords(out), "*RST");
}

// The tree has one level and the typed header two, so they cannot belong together. Passing such a
// pair is a fault of the caller, not an input error to report.
TEST(HeaderPathDeathTest, TypedHeaderDeeperThanThePathIsAnInternalError) {
  const TestPath tree({{"FREQuency", 4, false, 1, false}});
  const CanonicalHead typed = Scan("FREQ:CENT");
  CanonicalHead out;
  EXPECT_DEATH(tree.Path().BuildCanonical(out, &typed, true), "assert failed: ");
  EXPECT_DEATH(tree.Path().Element(1), "assert failed: ");
}

}  // namespace
