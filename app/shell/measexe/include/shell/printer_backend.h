#pragma once

// The platform's printers as measexe sees them: the list of printer names
// (read afresh on every call), the default printer, and printing an image
// over one landscape page. The Qt backend is the default; tests put in
// their own.

#include <memory>
#include <string>
#include <vector>

class QImage;
class QPrinter;

namespace tavik {

class PrinterBackend {
 public:
  virtual ~PrinterBackend() = default;
  virtual std::vector<std::string> PrinterNames() = 0;
  // Empty when there is no default printer.
  virtual std::string DefaultPrinterName() = 0;
  // Prints the image on the named printer, freshly set up from its own
  // defaults; empty on success, else the printer's message.
  virtual std::string PrintImage(const std::string& printer, const QImage& image) = 0;
};

// Draws the image stretched over the whole printable page of one landscape
// page; the printer's orientation is set back afterwards. Empty on success,
// else the printer's message.
std::string PrintImageLandscape(QPrinter& printer, const QImage& image);

// Replaces the backend measexe uses (null: the Qt backend again) and resets
// the printer choice to the default printer. On the GUI thread.
void SetPrinterBackend(std::unique_ptr<PrinterBackend> backend);

}  // namespace tavik
