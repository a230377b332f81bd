#pragma once

#include "matlab/automation.h"

#include <sys/types.h>

namespace matlab {

// GNU Octave (octave-cli, or another program speaking the same) as the
// engine: started with an argument vector, its standard input, output and
// error on one local socket. Each command runs inside try/catch and is
// followed by a sentinel line that ends its output; an error comes back as a
// "??? " line. Matrices and texts travel through a MAT file in a private
// temporary folder. Every wait is bounded by timeoutMs; an engine that does
// not answer in time is ended and the backend disconnected.
class OctaveBackend : public AutomationBackend {
 public:
  OctaveBackend(const std::string& program, int timeoutMs);
  ~OctaveBackend() override;
  OctaveBackend(const OctaveBackend&) = delete;
  OctaveBackend& operator=(const OctaveBackend&) = delete;

  bool IsConnected() const override { return connected_; }
  long Execute(const std::string& command, std::string& output) override;
  long PutMatrix(const std::string& name, const std::vector<double>& re, const std::vector<double>& im, int rows,
                 int columns) override;
  long GetMatrix(const std::string& name, std::vector<double>& re, std::vector<double>& im, int& rows,
                 int& columns) override;
  long PutText(const std::string& name, const std::string& text) override;
  long SetVisible(bool visible) override;
  bool IsVisible() const override { return visible_; }
  long Quit() override;

 private:
  bool Start(const std::string& program);
  bool SendAll(const std::string& text);
  // Reads until the sentinel; false on end of stream or timeout.
  bool ReadReply(std::string& reply);
  void Stop();
  std::string TransferFile() const;

  pid_t pid_ = -1;
  int socket_ = -1;
  bool connected_ = false;
  bool visible_ = false;
  int timeoutMs_;
  std::string folder_;  // private temporary folder, "" when none
};

}  // namespace matlab
