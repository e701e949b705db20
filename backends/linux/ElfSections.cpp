/*
 * Loads a file into memory and copies out the ELF sections whose names start with a prefix. The
 * overload for paths passes its bytes to the one for images; an unreadable file becomes an empty
 * image, which yields an empty list, as does anything that is not ELF.
 */
#include "backends/linux/ElfSections.h"

#include <gelf.h>
#include <libelf.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace tarvolen::linux_backend {

std::string readWholeFile(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code overload reports a missing file as false instead of throwing.
  if (!std::filesystem::is_regular_file(file, error)) return {};
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  return bytes;
}

std::vector<ElfSection> readElfSections(const std::string& image, std::string_view prefix) {
  std::vector<ElfSection> sections;
  // libelf requires the version call before any other use.
  if (image.empty() || elf_version(EV_CURRENT) == EV_NONE) return sections;
  // elf_memory takes a mutable pointer but only reads with ELF_C_READ_MMAP semantics here.
  std::unique_ptr<Elf, decltype(&elf_end)> elf(
      elf_memory(const_cast<char*>(image.data()), image.size()), &elf_end);
  if (!elf || elf_kind(elf.get()) != ELF_K_ELF) return sections;
  std::size_t names = 0;
  if (elf_getshdrstrndx(elf.get(), &names) != 0) return sections;
  for (Elf_Scn* section = elf_nextscn(elf.get(), nullptr); section != nullptr;
       section = elf_nextscn(elf.get(), section)) {
    GElf_Shdr header;
    // SHT_NOBITS sections such as .bss have a size but no bytes in the file.
    if (gelf_getshdr(section, &header) == nullptr || header.sh_type == SHT_NOBITS) continue;
    const char* name = elf_strptr(elf.get(), names, header.sh_name);
    // The prefix ".debug" takes both ".debug_info" and ".debug_line"; an empty one matches every
    // name.
    if (name == nullptr || std::string_view(name).substr(0, prefix.size()) != prefix) continue;
    ElfSection out{name, {}};
    // libelf may hand out a section in several blocks, and an empty block can have a null buffer.
    for (Elf_Data* data = elf_getdata(section, nullptr); data != nullptr;
         data = elf_getdata(section, data)) {
      if (data->d_buf != nullptr)
        out.bytes.append(static_cast<const char*>(data->d_buf), data->d_size);
    }
    sections.push_back(std::move(out));
  }
  return sections;
}

std::vector<ElfSection> readElfSections(const std::filesystem::path& file,
                                        std::string_view prefix) {
  return readElfSections(readWholeFile(file), prefix);
}

}  // namespace tarvolen::linux_backend
