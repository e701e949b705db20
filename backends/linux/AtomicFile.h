#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tarvolen::linux_backend {

// Replaces `file` by `contents` so that a crash or a kill at any moment leaves either the old file
// or the new one: a temporary file in the same folder, flushed, renamed over the old one, then the
// folder flushed. Makes the folder when it is missing. Nothing on success, else the reason.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& file,
                                               const std::string& contents);

// The whole file; nothing when it cannot be read (`missing` tells a file that is not there).
std::optional<std::string> readWholeFile(const std::filesystem::path& file,
                                         bool* missing = nullptr);

// $XDG_CONFIG_HOME, or ~/.config when it is unset or not absolute.
std::filesystem::path configHome();

}  // namespace tarvolen::linux_backend
