#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "forms/unit_view.h"
#include "main_window_fake.h"
#include "readout/unit_readout.h"
#include "shell/printer_backend.h"
#include "shell/screen_image_writer.h"
#include "tavik_testing/shell_quoted.h"

namespace tavik::testing {
namespace {

// Printers by name; prints are recorded, or written as PDF files when a
// folder is given.
class FakePrinters : public PrinterBackend {
 public:
  std::vector<std::string> PrinterNames() override { return names; }
  std::string DefaultPrinterName() override { return defaultName; }
  std::string PrintImage(const std::string& printer, const QImage& image) override {
    printed.push_back({printer, image.size()});
    if (pdfPath.empty()) return failure;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(QString::fromStdString(pdfPath));
    return PrintImageLandscape(pdf, image);
  }

  struct Print {
    std::string printer;
    QSize size;
  };
  std::vector<std::string> names;
  std::string defaultName;
  std::string failure;
  std::string pdfPath;
  std::vector<Print> printed;
};

template <int Error>
ssize_t FailingWrite(int, const void*, size_t) {
  errno = Error;
  return -1;
}

std::string CommandOutput(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string output;
  std::array<char, 1024> buffer{};
  while (pipe && std::fgets(buffer.data(), int(buffer.size()), pipe.get())) output += buffer.data();
  return output;
}

class MeasexePrintTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    auto backend = std::make_unique<FakePrinters>();
    printers = backend.get();
    SetPrinterBackend(std::move(backend));
    QList<QRgb> palette;
    for (int i = 0; i < 256; ++i) palette.append(qRgb(i, i, 255 - i));
    shell.palette = palette;
    shell.screen = QImage(64, 48, QImage::Format_RGB32);
    shell.screen.fill(qRgb(10, 10, 245));
  }
  void TearDown() override {
    SetPrinterBackend(nullptr);
    SetScreenImageWriteCall(nullptr);
    ModuleTest::TearDown();
  }

  FakePrinters* printers = nullptr;
  QTemporaryDir dir;
};

TEST_F(MeasexePrintTest, PrinterListHoldsTheUsableShortNames) {
  printers->names = {"Office.Laser.3", "Rendering Subsystem 2", "Plotter"};
  printers->defaultName = "Plotter";
  EXPECT_EQ(Eval("measexe.GetPrinterList()"), "Office,Plotter");
  EXPECT_EQ(Eval("measexe.GetPrinter()"), "Plotter");
  Exec({"measexe.SetPrinter('office')"});
  EXPECT_EQ(Eval("measexe.GetPrinter()"), "Office");
  EXPECT_EQ(Eval("measexe.PrintScreenImage()"), "0");
  ASSERT_EQ(printers->printed.size(), 1u);
  EXPECT_EQ(printers->printed[0].printer, "Office.Laser.3");
  Exec({"measexe.SetPrinter('Nowhere')"});
  EXPECT_EQ(Eval("measexe.GetPrinter()"), "Plotter");
}

TEST_F(MeasexePrintTest, NoUsablePrinterFailsThePrint) {
  for (const std::vector<std::string>& names :
       {std::vector<std::string>{"rendering subsystem"}, std::vector<std::string>{}}) {
    printers->names = names;
    shell.errorText.clear();
    EXPECT_EQ(Eval("measexe.GetPrinterList()"), "");
    EXPECT_EQ(Eval("measexe.PrintScreenImage()"), "-200");
    EXPECT_EQ(shell.Read(shell.errorText), "Can't Find Printers");
  }
  EXPECT_TRUE(printers->printed.empty());
  printers->names = {"Plotter"};
  printers->defaultName = "Plotter";
  printers->failure = "Paper jam";
  EXPECT_EQ(Eval("measexe.PrintScreenImage()"), "-200");
  EXPECT_EQ(shell.Read(shell.errorText), "Paper jam");
}

TEST_F(MeasexePrintTest, PrintingWithoutCaptureTakesTheScreenOnOneLandscapePage) {
  printers->names = {"Pdf"};
  printers->defaultName = "Pdf";
  printers->pdfPath = (dir.path() + "/page.pdf").toStdString();
  EXPECT_EQ(Eval("measexe.PrintScreenImage()"), "0");
  ASSERT_EQ(printers->printed.size(), 1u);
  EXPECT_EQ(printers->printed[0].size, QSize(64, 48));
  const std::string info = CommandOutput("pdfinfo " + tavik_testing::ShellQuoted(printers->pdfPath));
  const size_t pagesAt = info.find("Pages:");
  ASSERT_NE(pagesAt, std::string::npos) << info;
  int pages = 0;
  ASSERT_EQ(std::sscanf(info.c_str() + pagesAt, "Pages: %d", &pages), 1);
  EXPECT_EQ(pages, 1);
  double width = 0, height = 0;
  const size_t at = info.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info;
  ASSERT_EQ(std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height), 2);
  EXPECT_GT(width, height);
}

TEST_F(MeasexePrintTest, ScreenImageIsCapturedClearedAndSaved) {
  Exec({"measexe.MakeScreenImage()"});
  EXPECT_EQ(module->Screen().Image().size(), QSize(64, 48));
  Exec({"measexe.ClearScreenImage()"});
  EXPECT_TRUE(module->Screen().Image().isNull());

  const std::string path = (dir.path() + "/screen.bmp").toStdString();
  EXPECT_EQ(Eval("measexe.SaveScreenImage('" + path + "')"), "0");
  std::ifstream file(path, std::ios::binary);
  std::array<char, 34> header{};
  ASSERT_TRUE(file.read(header.data(), header.size()));
  EXPECT_EQ(std::string(header.data(), 2), "BM");
  EXPECT_EQ(header[28], 8);  // bits per pixel
  EXPECT_EQ(header[30], 1);  // RLE8
}

TEST_F(MeasexePrintTest, SaveFailuresGiveTheMediaResults) {
  struct Case {
    bitmap::WriteCall write;
    const char* expected;
  };
  const std::string path = (dir.path() + "/fail.bmp").toStdString();
  for (const Case c : {Case{&FailingWrite<EROFS>, "-258"}, Case{&FailingWrite<ENOSPC>, "-254"},
                       Case{&FailingWrite<EIO>, "-250"}}) {
    SetScreenImageWriteCall(c.write);
    EXPECT_EQ(Eval("measexe.SaveScreenImage('" + path + "')"), c.expected);
  }
  SetScreenImageWriteCall(nullptr);
  EXPECT_EQ(Eval("measexe.SaveScreenImage('Q:\\\\nodrive\\\\x.bmp')"), "-250");
}

// Records the order in which the forms are inverted.
template <typename Form>
class RecordingForm : public Form {
 public:
  RecordingForm(ShellServices& shell, std::vector<std::string>& log, std::string name)
      : Form(shell, nullptr), log_(log), name_(std::move(name)) {}
  void InvertColor(bool inverted) override {
    log_.push_back(name_ + (inverted ? "+" : "-"));
    Form::InvertColor(inverted);
  }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

TEST_F(MeasexePrintTest, InvertColorVisitsReadoutsThenViews) {
  std::vector<std::string> log;
  module->Forms().Adopt(6, std::make_unique<RecordingForm<TFormView>>(shell, log, "view6"));
  module->Forms().Adopt(15, std::make_unique<RecordingForm<TFormView>>(shell, log, "view15"));
  module->Forms().Adopt(16, std::make_unique<RecordingForm<TFormReadout>>(shell, log, "readout16"));
  module->Forms().Adopt(25, std::make_unique<RecordingForm<TFormReadout>>(shell, log, "readout25"));
  Exec({"measexe.InvertColor(1)", "measexe.InvertColor(0)"});
  EXPECT_EQ(log, (std::vector<std::string>{"readout16+", "readout25+", "view6+", "view15+", "readout16-",
                                           "readout25-", "view6-", "view15-"}));
}

}  // namespace
}  // namespace tavik::testing
