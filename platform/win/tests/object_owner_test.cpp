// Objects under our names that another user made, or that others can
// change, are refused and left alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "child_process.h"
#include "win/event.h"
#include "win/file_mapping.h"
#include "win/mutex.h"
#include "win/named_objects.h"
#include "win/object_seams.h"

namespace {

using wintest::UniqueName;

std::string HostPath(const std::string& name) { return "/dev/shm" + win::HostObjectName(name); }

// The ways a process reaches an existing object; each gives nullptr on refusal.
const std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> kOpeners = {
    {"open mapping", [](const std::string& n) { return win::FileMapping::Open(n) != nullptr; }},
    {"create mapping", [](const std::string& n) { return win::FileMapping::Create(n, 8) != nullptr; }},
    {"create event", [](const std::string& n) { return win::NamedEvent::Create(n, false, false) != nullptr; }},
    {"open mutex", [](const std::string& n) { return win::NamedMutex::Open(n) != nullptr; }},
};

void ExpectRefused(const std::string& name, const std::string& reason) {
  for (const auto& [what, reach] : kOpeners) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(reach(name));
    EXPECT_NE(win::LastObjectError().find(reason), std::string::npos) << win::LastObjectError();
    EXPECT_NE(win::LastObjectError().find(name), std::string::npos) << win::LastObjectError();
  }
}

TEST(ObjectOwner, ObjectOfAnotherUserIsRefusedAndKept) {
  const std::string name = UniqueName("foreign");
  auto original = win::FileMapping::Create(name, 16);
  ASSERT_NE(original, nullptr);
  std::strcpy(static_cast<char*>(original->Data()), "theirs");
  // As seen by a process of another user.
  win::SetExpectedObjectOwner(geteuid() + 1);
  ExpectRefused(name, "belongs to another user");
  win::SetExpectedObjectOwner(std::nullopt);
  auto opened = win::FileMapping::Open(name);
  ASSERT_NE(opened, nullptr) << win::LastObjectError();
  EXPECT_STREQ(static_cast<const char*>(opened->Data()), "theirs");
}

TEST(ObjectOwner, GroupOrOtherPermissionsAreRefused) {
  for (mode_t mode : {0660, 0620, 0640, 0606, 0604, 0602, 0610}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    const std::string name = UniqueName("mode-" + std::to_string(mode));
    auto original = win::FileMapping::Create(name, 16);
    ASSERT_NE(original, nullptr);
    ASSERT_EQ(chmod(HostPath(name).c_str(), mode), 0);
    ExpectRefused(name, "is open to other users");
    ASSERT_EQ(chmod(HostPath(name).c_str(), 0600), 0);
    EXPECT_NE(win::FileMapping::Open(name), nullptr) << win::LastObjectError();
  }
}

TEST(ObjectOwner, PlantedFilesAreRefusedAndKept) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& path)> plant;
    const char* reason;
  };
  const Case cases[] = {
      {"link",
       [](const std::string& path) { return symlink("/dev/null", path.c_str()) == 0; },
       "is not a shared-memory object"},
      {"pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
       "is not a shared-memory object"},
      {"short file",
       [](const std::string& path) {
         int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
         bool ok = fd >= 0 && write(fd, "crafted", 7) == 7;
         close(fd);
         return ok;
       },
       "is damaged"},
      {"crafted header",
       [](const std::string& path) {
         int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
         bool ok = fd >= 0 && ftruncate(fd, 8192) == 0;
         close(fd);
         return ok;
       },
       "is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = UniqueName(std::string("planted-") + c.what);
    const std::string path = HostPath(name);
    ASSERT_TRUE(c.plant(path));
    ExpectRefused(name, c.reason);
    struct stat st{};
    EXPECT_EQ(lstat(path.c_str(), &st), 0);  // still there: nothing of ours to remove
    unlink(path.c_str());
  }
}

}  // namespace
