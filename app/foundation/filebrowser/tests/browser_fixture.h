#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>

#include "test_application.h"
#include "win/drives.h"
#include "tavik_testing/shell_quoted.h"

namespace tavik::testing {

// Drives C: and D: below a fresh temporary folder, with a small tree on C:.
class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApplication();
    std::string pattern = (std::filesystem::temp_directory_path() / "filebrowser_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    drives = pattern;
    setenv(win::kDrivesVariable, drives.c_str(), 1);
    c = drives / "C";
    std::filesystem::create_directories(c / "Data" / "Deep" / "Deeper");
    std::filesystem::create_directories(c / "apps");
    std::filesystem::create_directories(c / ".hidden");
    std::filesystem::create_directories(drives / "D");
    Write(c / "Data" / "Trace.IQT", 0);
    Write(c / "Data" / "kilo.csv", 1024);
    Write(c / "Data" / "big.csv", 5000);
    Write(c / "Data" / "notes.txt", 10);
    Write(c / "Data" / ".secret.iqt", 1);
    Write(c / "Data" / "alpha.iqt", 2047);
    Write(c / "root.iqt", 3);
    startFolder = std::filesystem::current_path();
  }
  void TearDown() override {
    // No operation leaves the process in another folder.
    EXPECT_EQ(std::filesystem::current_path(), startFolder);
    unsetenv(win::kDrivesVariable);
    std::filesystem::remove_all(drives);
  }

  static void Write(const std::filesystem::path& path, size_t bytes) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, 'x');
  }

  // What /usr/bin/python3 prints for a script.
  static std::string Python(const std::string& script) {
    std::string file = std::filesystem::temp_directory_path() / ("filebrowser_oracle_" + std::to_string(getpid()));
    std::ofstream(file) << script;
    const std::string command = "/usr/bin/python3 " + tavik_testing::ShellQuoted(file);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[4096];
    size_t count;
    while (pipe && (count = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output.append(buffer, count);
    pipe.reset();
    std::filesystem::remove(file);
    return output;
  }

  std::filesystem::path drives;
  std::filesystem::path c;
  std::filesystem::path startFolder;
};

// The oracle's listing of a host folder: one line "name|size|modified" per
// entry that is not hidden, sub-folders when folders is set and the files
// whose extension is in the filter (any case; "*" for all), folders first,
// then names without regard to case.
inline std::string ListingScript(const std::string& hostFolder, const std::string& filter, bool folders) {
  return "import os, time\n"
         "folder = " + std::string("'") + hostFolder + "'\n"
         "filter = '" + filter + "'\n"
         "folders = " + (folders ? "True" : "False") + "\n"
         "def matches(name):\n"
         "    if not filter: return False\n"
         "    entries = filter.split(',')\n"
         "    ext = os.path.splitext(name)[1].lower() if '.' in name else ''\n"
         "    return '*' in entries or any(ext and ext == '.' + e.lower() for e in entries)\n"
         "rows = []\n"
         "for e in os.scandir(folder):\n"
         "    if e.name.startswith('.'): continue\n"
         "    if e.is_dir():\n"
         "        if not folders: continue\n"
         "        size = 0\n"
         "    elif matches(e.name): size = os.stat(e.path).st_size\n"
         "    else: continue\n"
         "    st = os.stat(e.path)\n"
         "    rows.append((not e.is_dir(), e.name.lower(), '%s|%8dKB|%s' % (e.name, size // 1024 + 1,\n"
         "                time.strftime('%y/%m/%d %H:%M', time.localtime(st.st_mtime)))))\n"
         "for row in sorted(rows): print(row[2])\n";
}

}  // namespace tavik::testing
