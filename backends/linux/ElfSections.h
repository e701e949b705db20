#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolen::linux_backend {

struct ElfSection {
  std::string name;
  std::string bytes;
};

// The sections with contents in the file whose names begin with `prefix`, in the file's order;
// none when the bytes are no ELF object libelf can read.
std::vector<ElfSection> readElfSections(const std::string& image, std::string_view prefix);
std::vector<ElfSection> readElfSections(const std::filesystem::path& file, std::string_view prefix);

// A whole file; empty when it is no plain file or cannot be read.
std::string readWholeFile(const std::filesystem::path& file);

}  // namespace tarvolen::linux_backend
