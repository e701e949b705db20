#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/settingsindex/PlistFixture.h"

// Settings applications in miniature, made in their real formats by their real tools: desktop
// entries, GResource bundles from glib-compile-resources in ELF sections written by objcopy, and
// message catalogs from msgfmt.
namespace tarvolen::fixture {

inline std::string readBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeText(const fs::path& file, const std::string& text) { writeBytes(file, text); }

// Runs a shell command of fixed words and paths made by the test; fails the test when it fails.
inline void run(const std::string& command) {
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

inline std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A GResource bundle of the files, each under "/<prefix>/<name>".
inline fs::path compileResources(const fs::path& dir, const std::string& prefix,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
  std::string manifest = "<gresources><gresource prefix=\"/" + prefix + "\">";
  for (const auto& [name, text] : files) {
    writeText(dir / name, text);
    manifest += "<file>" + name + "</file>";
  }
  manifest += "</gresource></gresources>";
  writeText(dir / "bundle.xml", manifest);
  auto bundle = dir / "bundle.gresource";
  run("glib-compile-resources --sourcedir=" + quoted(dir) + " --target=" + quoted(bundle) + " " +
      quoted(dir / "bundle.xml"));
  return bundle;
}

// An ELF object holding each file's bytes in a section of the given name.
inline void writeElf(const fs::path& out,
                     const std::vector<std::pair<std::string, fs::path>>& sections) {
  fs::create_directories(out.parent_path());
  // objcopy makes an object of any file; its one ".data" section is left as it is.
  auto seed = out.parent_path() / "seed.bin";
  writeText(seed, "seed");
  run("objcopy -I binary -O elf64-x86-64 -B i386:x86-64 " + quoted(seed) + " " + quoted(out));
  for (const auto& [name, file] : sections)
    run("objcopy --add-section " + name + "=" + quoted(file) + " --set-section-flags " + name +
        "=alloc,load,readonly,data,contents " + quoted(out));
  fs::permissions(out, fs::perms::owner_all, fs::perm_options::add);
}

// "<dir>/<language>/LC_MESSAGES/<domain>.mo" from a PO text.
inline void compileCatalog(const fs::path& dir, const std::string& language,
                           const std::string& domain, const std::string& po) {
  auto source = dir / (domain + "." + language + ".po");
  writeText(source, "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n" + po);
  auto target = dir / language / "LC_MESSAGES" / (domain + ".mo");
  fs::create_directories(target.parent_path());
  run("msgfmt -o " + quoted(target) + " " + quoted(source));
}

// libintl translates under the process's locale and LANGUAGE, as the application runs.
inline void useTurkishMessages() {
  setenv("LANGUAGE", "tr", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
}

}  // namespace tarvolen::fixture
