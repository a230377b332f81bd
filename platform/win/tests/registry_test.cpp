#include "win/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "child_process.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using win::RegistryKey;
using win::RegistryValue;

constexpr const char* kKey = "Software\\Norvale\\Pipefile\\CommandPipe1";

class RegistryTest : public ::testing::Test {
 protected:
  wintest::TempFolder root;
  wintest::ScopedEnv env{win::kRegistryVariable, root.path().c_str()};

  // Every regular file below the registry's folder.
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    return files;
  }
  fs::path KeyFileOf(const std::string& keyName) const {
    for (const fs::path& file : Files()) {
      if (file.filename() == keyName) return file;
    }
    return {};
  }
  static std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(RegistryTest, ValuesRoundTripAndNamesIgnoreCase) {
  EXPECT_EQ(RegistryKey::Open(kKey), nullptr);
  bool existed = true;
  auto key = RegistryKey::Create(kKey, &existed);
  ASSERT_NE(key, nullptr) << win::LastRegistryError();
  EXPECT_FALSE(existed);
  const std::string awkward = std::string("tab\there\nline %41 \xB5") + '\0' + "end";
  EXPECT_TRUE(key->SetDword("pid", 4294967295u));
  EXPECT_TRUE(key->SetString("text", awkward));
  EXPECT_TRUE(key->SetString("", "default value"));

  auto again = RegistryKey::Create("SOFTWARE\\norvale\\PIPEFILE\\commandpipe1", &existed);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(existed);
  EXPECT_EQ(again->GetDword("PID"), 4294967295u);
  EXPECT_EQ(again->GetString("Text"), awkward);
  EXPECT_EQ(again->GetString(""), "default value");
  // A value of the other type, or none, is not there.
  EXPECT_EQ(again->GetString("pid"), std::nullopt);
  EXPECT_EQ(again->GetDword("text"), std::nullopt);
  EXPECT_EQ(again->GetDword("missing"), std::nullopt);

  EXPECT_TRUE(key->SetDword("PID", 7));  // replaces, whatever the case
  EXPECT_EQ(again->GetDword("pid"), 7u);
  EXPECT_TRUE(key->DeleteValue("pid"));
  EXPECT_FALSE(key->DeleteValue("pid"));
  EXPECT_EQ(again->GetDword("pid"), std::nullopt);
  EXPECT_EQ(again->GetString("text"), awkward);

  EXPECT_TRUE(win::DeleteRegistryKey(kKey));
  EXPECT_EQ(RegistryKey::Open(kKey), nullptr);
  EXPECT_FALSE(key->SetDword("pid", 1)) << "a deleted key takes no values";
  EXPECT_FALSE(win::DeleteRegistryKey(kKey));
}

TEST_F(RegistryTest, SeveralValuesGoInOneReplacement) {
  auto key = RegistryKey::Create(kKey);
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(key->SetValues({RegistryValue::Dword("pid", 1), RegistryValue::Dword("readPipe", 5),
                              RegistryValue::String("note", "x")}));
  EXPECT_EQ(key->GetDword("pid"), 1u);
  EXPECT_EQ(key->GetDword("readPipe"), 5u);
  EXPECT_EQ(key->GetString("note"), "x");
}

TEST_F(RegistryTest, FilesAreModeSixHundredInPrivateFolders) {
  auto key = RegistryKey::Create(kKey);
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(key->SetDword("pid", 1));
  fs::path file = KeyFileOf("COMMANDPIPE1.key");
  ASSERT_FALSE(file.empty());
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (fs::path folder = file.parent_path(); folder != root.path(); folder = folder.parent_path()) {
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  // Only the key and the lock: no temporary file stays behind.
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(RegistryTest, BadPathsAreRefusedAndNoPartLeavesTheFolder) {
  for (const char* bad : {"", "\\Software", "Software\\", "Software\\\\Norvale"}) {
    EXPECT_EQ(RegistryKey::Create(bad), nullptr) << bad;
    EXPECT_FALSE(win::LastRegistryError().empty());
  }
  auto dots = RegistryKey::Create("..\\..\\.\\x");
  ASSERT_NE(dots, nullptr);
  ASSERT_TRUE(dots->SetDword("v", 1));
  for (const fs::path& file : Files()) {
    EXPECT_EQ(file.string().rfind(root.path().string(), 0), 0u) << file;
  }
  EXPECT_FALSE(KeyFileOf("x.key").empty() && KeyFileOf("X.key").empty());
}

TEST_F(RegistryTest, DamagedRecordIsReportedAndKept) {
  auto key = RegistryKey::Create(kKey);
  ASSERT_NE(key, nullptr);
  fs::path file = KeyFileOf("COMMANDPIPE1.key");
  for (const std::string& damage :
       {std::string("garbage\n"), std::string("TAVIK-REGISTRY 1\ndword\tpid\t12x\n"),
        std::string("TAVIK-REGISTRY 1\ndword\tpid\t4294967296\n"),
        std::string("TAVIK-REGISTRY 1\nstring\tname\tbad%4\n")}) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << damage;
    EXPECT_EQ(key->GetDword("pid"), std::nullopt) << damage;
    EXPECT_NE(win::LastRegistryError().find("damaged"), std::string::npos);
    EXPECT_FALSE(key->SetDword("other", 1));
    EXPECT_EQ(Slurp(file), damage) << "a failed change leaves the record as it was";
  }
}

TEST_F(RegistryTest, FolderOthersMayUseIsRefused) {
  wintest::TempFolder open;
  ASSERT_EQ(chmod(open.path().c_str(), 0755), 0);
  wintest::ScopedEnv shared(win::kRegistryVariable, open.path().c_str());
  EXPECT_EQ(RegistryKey::Create(kKey), nullptr);
  EXPECT_NE(win::LastRegistryError().find("not a private folder"), std::string::npos);
}

TEST_F(RegistryTest, TwoRootsKeepTwoRunsApart) {
  wintest::TempFolder other;
  ASSERT_TRUE(RegistryKey::Create(kKey)->SetDword("pid", 1));
  {
    wintest::ScopedEnv second(win::kRegistryVariable, other.path().c_str());
    EXPECT_EQ(RegistryKey::Open(kKey), nullptr);
    ASSERT_TRUE(RegistryKey::Create(kKey)->SetDword("pid", 2));
    EXPECT_EQ(RegistryKey::Open(kKey)->GetDword("pid"), 2u);
  }
  EXPECT_EQ(RegistryKey::Open(kKey)->GetDword("pid"), 1u);
}

TEST_F(RegistryTest, FolderDefaultsBelowTheConfigFolder) {
  wintest::ScopedEnv unset(win::kRegistryVariable, nullptr);
  {
    wintest::ScopedEnv config("XDG_CONFIG_HOME", "/config");
    EXPECT_EQ(win::RegistryFolder(), "/config/tavik/registry");
  }
  wintest::ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  wintest::ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(win::RegistryFolder(), "/home/someone/.config/tavik/registry");
}

// A writer replacing the record in a loop while another process reads the
// file: every read shows a whole record, all three values from one write.
TEST_F(RegistryTest, ReaderNeverSeesHalfARecord) {
  auto key = RegistryKey::Create(kKey);
  ASSERT_TRUE(key->SetValues({RegistryValue::Dword("a", 0), RegistryValue::Dword("b", 0),
                              RegistryValue::String("c", "0")}));
  const fs::path file = KeyFileOf("COMMANDPIPE1.key");
  constexpr int kWrites = 300;
  wintest::Pipe started;
  pid_t writer = wintest::StartChild([&] {
    started.Send('s');
    for (int i = 1; i <= kWrites; ++i) {
      const win::DWORD n = static_cast<win::DWORD>(i);
      const std::string padding(static_cast<size_t>(i % 7) * 1000, 'p');
      if (!key->SetValues({RegistryValue::Dword("a", n), RegistryValue::Dword("b", n),
                           RegistryValue::String("c", std::to_string(i) + padding)})) {
        return 1;
      }
    }
    return 0;
  });
  ASSERT_EQ(started.Receive(), 's');
  int reads = 0;
  int last = 0;
  int status = 0;
  for (bool writing = true; writing;) {
    writing = waitpid(writer, &status, WNOHANG) == 0;
    std::istringstream text(Slurp(file));
    std::string header, a, b, c, extra;
    ASSERT_TRUE(std::getline(text, header) && std::getline(text, a) && std::getline(text, b) &&
                std::getline(text, c))
        << "read " << reads;
    EXPECT_FALSE(std::getline(text, extra));
    const std::string n = a.substr(a.rfind('\t') + 1);
    EXPECT_EQ(a, "dword\ta\t" + n);
    EXPECT_EQ(b, "dword\tb\t" + n);
    EXPECT_EQ(c.substr(0, c.find('p')), "string\tc\t" + n);
    last = std::stoi(n);
    ++reads;
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(last, kWrites);
  EXPECT_GT(reads, 1);
}

// Two writers, each setting its own value, never lose each other's.
TEST_F(RegistryTest, ConcurrentChangesAreNotLost) {
  auto key = RegistryKey::Create(kKey);
  ASSERT_NE(key, nullptr);
  constexpr int kRounds = 100;
  pid_t other = wintest::StartChild([&] {
    for (int i = 1; i <= kRounds; ++i) {
      if (!key->SetDword("child" + std::to_string(i), static_cast<win::DWORD>(i))) return 1;
    }
    return 0;
  });
  std::thread thread([&] {
    for (int i = 1; i <= kRounds; ++i) EXPECT_TRUE(key->SetDword("thread" + std::to_string(i), 1));
  });
  for (int i = 1; i <= kRounds; ++i) EXPECT_TRUE(key->SetDword("main" + std::to_string(i), 1));
  thread.join();
  EXPECT_EQ(wintest::WaitChild(other), 0);
  for (int i = 1; i <= kRounds; ++i) {
    EXPECT_EQ(key->GetDword("child" + std::to_string(i)), static_cast<win::DWORD>(i));
    EXPECT_EQ(key->GetDword("thread" + std::to_string(i)), 1u);
    EXPECT_EQ(key->GetDword("main" + std::to_string(i)), 1u);
  }
}

}  // namespace
