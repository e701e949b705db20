/*
 * Gives a test its own folder on disk, with read and write taking paths relative to it.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvolen::testing {

// A fresh folder under /tmp, removed with everything in it.
struct TemporaryFolder {
  TemporaryFolder() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char name[] = "/tmp/tarvolen-store-XXXXXX";
    path = ::mkdtemp(name);
  }
  ~TemporaryFolder() {
    // The overload with an error code reports failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string read(const std::filesystem::path& file) const {
    // A missing file reads as an empty string, just like an empty one.
    std::ifstream in(path / file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void write(const std::filesystem::path& file, const std::string& contents) const {
    std::filesystem::create_directories((path / file).parent_path());
    std::ofstream(path / file, std::ios::binary) << contents;
  }
  std::filesystem::path path;
};

}  // namespace tarvolen::testing
