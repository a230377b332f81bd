#pragma once

// A view form of graphs (Tag 7, 600 x 500) whose two graphs can read a
// header from C++ instead of a script.

#include <map>
#include <memory>
#include <string>

#include "form_fixture.h"
#include "graphs/graph_base.h"

namespace tavik::testing {

template <class Form>
class GraphFormTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    NewForm();
    form->SetBounds(0, 0, 600, 500);
  }
  void TearDown() override {
    form.reset();
    FormTest::TearDown();
  }
  // A fresh form with the view Tag 7.
  void NewForm() {
    form.reset();
    form = std::make_unique<Form>(shell, &palette);
    form->SetTag(7);
  }
  // Both graphs read header (graph 2 with the entries of second put over
  // it) and open.
  void FeedHeaders(const std::map<std::string, std::string>& second = {}) {
    for (int g : {1, 2}) {
      std::map<std::string, std::string> own = header;
      if (g == 2)
        for (const auto& [k, v] : second) own[k] = v;
      form->Graph(g)->OnGetHeader = [own](graphs::TTavikGraph&, int, const std::string& name, std::string& value) {
        auto it = own.find(name);
        value = it == own.end() ? "" : it->second;
      };
      form->Graph(g)->Open();
    }
  }
  std::unique_ptr<Form> form;
  // A spectrum of 1000 points over 1 kHz, -100 .. 0 dBm, one frame.
  std::map<std::string, std::string> header = {{"XNum", "1000"},   {"XScale", "1000"}, {"XStart", "0"},
                                               {"XUnit", "Hz"},    {"YScale", "100"},  {"YStart", "-100"},
                                               {"YUnit", "dBm"},   {"ZNum", "1"}};
};

}  // namespace tavik::testing
