#pragma once

// A soft-key menu wired to a recording stand-in for the script that owns the
// values, and a view that counts what it is told to draw again.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "menu/tavik_menu.h"

namespace tavik {

// The script side: answers reads from its values (names compare exactly),
// accepts writes to names it has, and records every call.
struct RecordingScript {
  std::map<std::string, std::string> values;
  std::map<std::string, int> reads;
  std::vector<std::pair<std::string, std::string>> writes;
  std::vector<std::string> pageEvents;

  void Attach(TTavikMenu& menu) {
    menu.OnGetValue = [this](TTavikMenu&, const std::string& name, std::string& value, int32_t& code) {
      ++reads[name];
      auto it = values.find(name);
      if (it == values.end()) return;
      value = it->second;
      code = 0;
    };
    menu.OnSetValue = [this](TTavikMenu&, const std::string& name, const std::string& value, int32_t& code) {
      writes.emplace_back(name, value);
      auto it = values.find(name);
      if (it == values.end()) return;
      it->second = value;
      code = 0;
    };
    menu.OnPageChanging = [this](TTavikMenu& m, const std::string& oldPage, const std::string& newPage) {
      pageEvents.push_back("changing " + oldPage + ">" + newPage + " current=" + m.GetPage());
    };
    menu.OnPageChange = [this](TTavikMenu& m, const std::string& oldPage, const std::string& newPage) {
      pageEvents.push_back("change " + oldPage + ">" + newPage + " keys=" + std::to_string(m.ItemCount()));
    };
  }
};

struct CountingView : CharCellView {
  std::map<int, int> keyDraws;
  void PartChanged(MenuPart part, int key) override {
    if (part == MenuPart::Key) ++keyDraws[key];
  }
};

// Exposes the component's inner operations to the tests.
class MenuProbe : public TTavikMenu {
 public:
  using TTavikMenu::TTavikMenu;
  using TTavikMenu::NotifyKnob;
  using TTavikMenu::ReadValue;
  using TTavikMenu::SelectMenuItem;
  using TTavikMenu::WriteValue;
  // What typing into the open entry leaves behind.
  void TypeIntoEntry(const std::string& text) {
    entry_.text = text;
    entryEdited_ = true;
  }
};

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() : menu(&view) {
    script.Attach(menu);
    menu.Resize(142, 598);
  }
  void Add(std::initializer_list<const char*> lines) {
    for (const char* line : lines) menu.AddButton(line);
  }
  // Captions of keys 1 to 8.
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int key = 1; key <= kMenuKeyCount; ++key) captions.push_back(menu.SoftKey(key).caption);
    return captions;
  }

  CountingView view;
  MenuProbe menu;
  RecordingScript script;
};

}  // namespace tavik
