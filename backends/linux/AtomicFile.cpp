#include "backends/linux/AtomicFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace tarvolen::linux_backend {

namespace {

std::string reason(const char* what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

bool writeAll(int fd, const std::string& contents) {
  const char* data = contents.data();
  std::size_t left = contents.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::optional<std::string> writeFileAtomically(const std::filesystem::path& file,
                                               const std::string& contents) {
  const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot create " + folder.string() + ": " + ec.message();

  std::string name = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  std::vector<char> temporary(name.begin(), name.end());
  temporary.push_back('\0');
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return reason("cannot create a file in", folder, errno);
  const std::filesystem::path temporaryPath(temporary.data());
  auto fail = [&](const char* what, const std::filesystem::path& path) {
    int error = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temporaryPath.c_str());
    return reason(what, path, error);
  };
  // mkstemp makes the file private; settings and autostart entries are ordinary user files.
  if (::fchmod(fd, 0644) != 0) return fail("cannot set the mode of", temporaryPath);
  if (!writeAll(fd, contents)) return fail("cannot write", temporaryPath);
  if (::fsync(fd) != 0) return fail("cannot flush", temporaryPath);
  if (::close(fd) != 0) {
    fd = -1;
    return fail("cannot close", temporaryPath);
  }
  fd = -1;
  if (::rename(temporaryPath.c_str(), file.c_str()) != 0) return fail("cannot replace", file);
  // The rename itself lasts only once the folder is on disk.
  int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return reason("cannot open", folder, errno);
  int synced = ::fsync(folderFd);
  int error = errno;
  ::close(folderFd);
  if (synced != 0) return reason("cannot flush", folder, error);
  return std::nullopt;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file, bool* missing) {
  std::ifstream in(file, std::ios::binary);
  if (missing) {
    std::error_code ec;
    *missing = !in && !std::filesystem::exists(file, ec) && !ec;
  }
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

std::filesystem::path configHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry ? entry->pw_dir : "/";
  }
  return std::filesystem::path(home) / ".config";
}

}  // namespace tarvolen::linux_backend
