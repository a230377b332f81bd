/*
 * Copies a regular file by writing a temporary file in the destination's folder and renaming it
 * into place, so the destination name shows either what it held before or the complete copy.
 * CopyHostFile runs contents, permission bits, close and move in that order, keeps the errno of
 * the first failure, removes the temporary and lets resultOf turn that errno into a copy result.
 */
#include "cmn/file_copy.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cmn {
namespace {

int32_t resultOf(int error) {
  switch (error) {
    case EROFS:
      return kCopyWriteProtected;
    case ENOSPC:
    case EDQUOT:
      return kCopyDiskFull;
    default:
      return kCopyFailed;
  }
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failure of the last write surfaces; false then.
  bool close() {
    // The member is cleared first, so the destructor cannot close the same number again after it
    // may have been given to another file.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Copies everything from `from` to `to`; 0, or the errno of the failure.
int copyContents(int from, int to) {
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < got;) {
      // A write may take fewer bytes than asked, so the rest is offered again from `done`.
      const ssize_t put = ::write(to, buffer + done, size_t(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += put;
    }
  }
}

// Moves the finished copy into place; 0, or the errno of the failure.
int moveIntoPlace(const std::string& temporary, const std::string& destination,
                  bool failIfExists) {
  if (!failIfExists) return ::rename(temporary.c_str(), destination.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL) return errno;
  // A file system without no-replace renames: a hard link fails on an existing name.
  if (::link(temporary.c_str(), destination.c_str()) != 0) return errno;
  ::unlink(temporary.c_str());
  return 0;
}

std::string folderOf(const std::string& path) {
  // "b" gives ".", "/b" gives "/" and "/x/b" gives "/x". The temporary has to be in this folder
  // because a rename cannot cross file systems.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

int32_t CopyHostFile(const std::string& source, const std::string& destination,
                     bool failIfExists) {
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return kCopyFailed;
  struct stat info {};
  if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return kCopyFailed;
  struct stat existing {};
  // Spares the copying when the name is taken; lstat counts a dangling link too. A name that
  // appears later is caught by moveIntoPlace.
  if (failIfExists && ::lstat(destination.c_str(), &existing) == 0) return kCopyFailed;

  std::string temporary = folderOf(destination) + "/.copy-XXXXXX";
  FileDescriptor out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (out.get() < 0) return resultOf(errno);
  int error = copyContents(in.get(), out.get());
  // mkostemp creates the file with mode 0600. The bits are set after the contents, since writing
  // can clear set-user-id bits.
  if (error == 0 && ::fchmod(out.get(), info.st_mode & 07777) != 0) error = errno;
  // close() stands first in the condition so that it runs after an earlier error too, whose errno
  // is then kept.
  if (!out.close() && error == 0) error = errno;
  if (error == 0) error = moveIntoPlace(temporary, destination, failIfExists);
  if (error != 0) {
    ::unlink(temporary.c_str());
    return resultOf(error);
  }
  return kCopyOk;
}

}  // namespace cmn
