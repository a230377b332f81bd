#include <QApplication>
#include <QListWidget>

#include "relay_fixture.h"
#include "relay_frame.h"

namespace tarnwick::test {
namespace {

using namespace std::string_literals;

QApplication& App() {
  static int argc = 1;
  static char name[] = "relay_frame_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

class RelayFrameTest : public RelayFixture {
 protected:
  void SetUp() override {
    App();
    RelayFixture::SetUp();
  }

  void StartFramed(const std::vector<std::string>& arguments) {
    program_ = std::make_unique<RelayProgram>(ParseSwitches(arguments), [](const std::string&) {});
    frame_ = std::make_unique<RelayFrame>(*program_);
    ASSERT_TRUE(program_->Start(frame_->Handle()));
    ASSERT_TRUE(instrument_->Accept());
    EXPECT_EQ(instrument_->NextText(), "StartAck$");
  }

  QStringList ShownLines() const {
    QStringList lines;
    auto* list = frame_->findChild<QListWidget*>();
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }

  void TearDown() override {
    program_.reset();
    frame_.reset();
    RelayFixture::TearDown();
  }

  std::unique_ptr<RelayFrame> frame_;
};

TEST_F(RelayFrameTest, HiddenWithoutVAndShowsNothing) {
  StartFramed({"-s"});
  EXPECT_EQ(frame_->windowTitle(), "TarnwickUsbServer");
  EXPECT_FALSE(frame_->isVisible());
  program_->Shared().log.Line(kLogShown, "an event");
  win::DispatchMessages();
  EXPECT_TRUE(ShownLines().isEmpty());
}

TEST_F(RelayFrameTest, ShownWithVListsLinesOfLevelTwentyAndUp) {
  StartFramed({"-v"});
  EXPECT_TRUE(frame_->isVisible());
  for (int level : {kLogTrace, kLogProgress, kLogShown, 30}) program_->Shared().log.Line(level, std::to_string(level));
  win::DispatchMessages();
  EXPECT_EQ(ShownLines(), (QStringList{"20", "30"}));
}

TEST_F(RelayFrameTest, ClosingTheWindowByHandSendsTermAck) {
  StartFramed({"-v"});
  frame_->close();
  EXPECT_FALSE(win::IsWindow(frame_->Handle()));
  EXPECT_EQ(instrument_->NextText(), "TermAck$");
  EXPECT_EQ(instrument_->AllBytesAfterClose(), "StartAck$\0TermAck$\0"s);
}

}  // namespace
}  // namespace tarnwick::test
