#pragma once

// TTavikGraph: what the four graph components share. A graph owns no data: it
// pulls its header key by key through OnGetHeader, keeps every user-visible
// setting in its settings table and reports each change through
// OnChangeMenuValue and OnUpdateMenu. This class holds the settings store
// with its echo, the "Link:" frame of SetMenuValue, the reason of the
// operation in progress, the update counter and the settling flag, the
// header pull with its cache of last texts, and the palette the view form
// hands over.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphs/header_groups.h"
#include "graphs/reasons.h"
#include "tavik/string_list.h"
#include "widgets/controls.h"

namespace tavik::ui {
struct LogicalPalette;
}

namespace tavik::graphs {

// The last header texts a graph has read, by key.
class HeaderCache {
 public:
  const std::string& Get(std::string_view key) const;
  void Set(std::string_view key, std::string_view text);
  void Forget(std::string_view key) { Set(key, {}); }
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

class TTavikGraph : public ui::TPanel {
 public:
  using NotifyEvent = std::function<void(TTavikGraph& sender)>;
  using TextEvent = std::function<void(TTavikGraph& sender, const std::string& msg)>;
  using MenuValueEvent =
      std::function<void(TTavikGraph& sender, const std::string& name, const std::string& value)>;
  using HeaderEvent = std::function<void(TTavikGraph& sender, int trace, const std::string& name,
                                         std::string& value)>;

  explicit TTavikGraph(QWidget* parent);
  ~TTavikGraph() override;

  // The first virtual operations of every graph, in this order.
  virtual void ClearHeader() = 0;
  virtual void FillDefaultSettings(TMyStringList& settings) = 0;
  virtual void FillHeaderRanges(TMyStringList& settings) = 0;
  // Clears the table and applies the defaults again.
  virtual void ResetSettings();
  // ErrorCode := 0; a name beginning with "Link:" (any case) loses everything
  // up to its first ":" and is handled with the linked flag set (no marker
  // events); the key goes to DispatchMenuValue. Gives ErrorCode.
  virtual int SetMenuValue(const std::string& name, const std::string& value);
  // Empties Value and fires OnGetHeader.
  virtual void DoGetHeader(int trace, const std::string& name, std::string& value);

  // The table's value of a key: 0 when the line is there, -100 when not.
  virtual int GetMenuValue(const std::string& name, std::string& value) const;
  // Stores a setting under its meta keys' rules (items, range) and echoes
  // the possibly rewritten value through OnChangeMenuValue, also when it is
  // refused. 0, -100 (empty name) or -220 (empty or not among the items).
  int StoreMenuValue(const std::string& name, std::string& value);
  // Stores an entry the graph computed (non-empty values, or any ":_Unit_")
  // and echoes it.
  void SetMenuEntry(const std::string& name, const std::string& value);
  void UpdateMenu();
  // The range writers of the settings table (SetMenuRange, SetMenuRangeStep),
  // each written meta entry echoed like SetMenuEntry.
  void WriteMenuRange(const std::string& key, int type, double min, double max);
  void WriteMenuRangeStep(const std::string& key, int type, double min, double max, double step,
                          double stepMax);

  TMyStringList& Settings() { return settings_; }
  const TMyStringList& Settings() const { return settings_; }
  int ErrorCode() const { return errorCode_; }
  int GetReason() const { return reason_; }
  int UpdateCount() const { return updateCount_; }
  void BeginUpdate() { ++updateCount_; }

  void SetPalette(const ui::LogicalPalette* palette) { palette_ = palette; PaletteChanged(); }
  const ui::LogicalPalette* GetPalette() const { return palette_; }

  TextEvent OnDebugPrint;
  MenuValueEvent OnChangeMenuValue;
  NotifyEvent OnUpdateMenu;
  HeaderEvent OnGetHeader;

 protected:
  // Handles one key (the "Link:" prefix already removed); gives the result
  // code (-100 for a key no setter knows).
  virtual int DispatchMenuValue(const std::string& name, const std::string& value) = 0;
  // Told after the defaults were applied.
  virtual void DefaultsApplied() {}
  virtual void PaletteChanged() {}

  // The table cleared and filled by FillDefaultSettings, then every value
  // line (no meta key) applied through SetMenuValue with the settling flag set.
  void ApplyDefaults();

  // Counts an EndUpdate; true only for the one that takes the counter from 1
  // to 0.
  bool LeaveUpdate();
  // Full draws, grid, markers and labels wait while this holds.
  bool DrawingHeld() const { return updateCount_ > 0 || settling_; }

  // The header text of a key, asked afresh.
  std::string ReadHeader(int trace, std::string_view key);
  // Whether the header text of a key differs from the kept text.
  bool HeaderDiffers(int trace, std::string_view key, std::string_view kept);
  // The first key of a group whose text differs; the later keys are not asked.
  bool GroupDiffers(int trace, std::initializer_list<std::pair<const char*, const std::string*>> keys);
  // A header number; 0 when the text is none.
  static double HeaderFloat(const std::string& text);
  // What changed in trace 1's X group against the kept texts and x: "XStart"
  // on its own (always asked) and the rest of the group (asked up to the
  // first difference).
  struct TraceXChange {
    bool start = false;
    bool group = false;
  };
  TraceXChange TraceXDiffers(const TraceXHeader& x);
  // Keeps trace 1's "XNum", "MultiFrames", "XStart", "XScale" and "XDiv"
  // texts, asked afresh, for the next comparison.
  void KeepTraceXTexts();
  // The X group of trace 1 from the kept texts of "MultiFrames", "XScale",
  // "XStart" and "XDiv" and the text keys asked afresh (XNum and the extent
  // are the caller's).
  void ReadTraceXHeader(TraceXHeader& x);
  // Whether a trace's "YStart", "YScale", "YDiv" (against the texts kept
  // under those keys followed by cacheSuffix), "YUnit" or "YMiddleUnit" differ.
  bool TraceYDiffers(int trace, const TraceYHeader& y, const std::string& cacheSuffix);
  // Reads a trace's Y group; "YScale", "YStart" and, withDiv, "YDiv" are
  // kept under the key followed by cacheSuffix.
  void ReadTraceYHeader(int trace, TraceYHeader& y, bool withDiv, const std::string& cacheSuffix = {});

  // The reason of an operation: set only when none is in progress, and
  // cleared at the end only when it still holds the operation's own code.
  class ReasonScope {
   public:
    ReasonScope(TTavikGraph& graph, int code);
    ~ReasonScope();
    ReasonScope(const ReasonScope&) = delete;
    ReasonScope& operator=(const ReasonScope&) = delete;

   private:
    TTavikGraph& graph_;
    int code_;
    bool owner_;
  };
  // REASON_TIMESTAMP set unconditionally, the previous reason restored after.
  class TimestampScope {
   public:
    explicit TimestampScope(TTavikGraph& graph);
    ~TimestampScope();
    TimestampScope(const TimestampScope&) = delete;
    TimestampScope& operator=(const TimestampScope&) = delete;

   private:
    TTavikGraph& graph_;
    int previous_;
  };

  bool Linked() const { return linked_; }

  TMyStringList settings_;
  HeaderCache headerCache_;
  int errorCode_ = 0;
  bool settling_ = false;
  bool rereadForced_ = false;

 private:
  void EchoMeta(const std::string& key, bool withSteps);

  int reason_ = REASON_NONE;
  int updateCount_ = 0;
  bool linked_ = false;
  const ui::LogicalPalette* palette_ = nullptr;
};

// Whether a settings key names a meta entry (":_Items_", ":_Range_",
// ":_Step_", ":_Scroll_", ":_Unit_" at its end, any case).
bool IsMetaKey(std::string_view key);

// Whether a settings key ends in ":_Step_" or ":_Scroll_" (any case).
bool IsStepKey(std::string_view key);

// Writes a step or scroll entry as given, without check or event. The
// markers and the reference marker share the entries of marker 1: for each
// axis letter in axes ("X", "XZ"), "Marker:<axis>" and "Marker:Delta<axis>"
// with the suffix are written under "Marker1:<axis>".
int WriteStepEntry(TMyStringList& settings, const std::string& name, const std::string& value,
                   std::string_view axes);

// The key under which the table keeps a marker's meta entry, or empty for
// any other key: for each axis letter in axes, "Marker<n>:<axis>" (any or
// no number) and "Marker:Delta<axis>" with ":_Step_:_Range_", ":_Step_",
// ":_Scroll_", ":_Range_" or ":_Unit_" live under "Marker1:<axis>", and
// "Marker<n>:_Items_", "Marker<n>:_Unit_" under "Marker1".
std::string MarkerMetaKey(std::string_view name, std::string_view axes);

}  // namespace tavik::graphs
