#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvolen::linux_backend {

struct ResourceFile {
  std::string path;  // inside the bundle, such as "/org/gnome/control-center/display/x.ui"
  std::string bytes;
};

// The files of a compiled GResource bundle whose paths end with `suffix`, sorted by path; none
// when the bytes are no bundle GLib accepts.
std::vector<ResourceFile> readResourceFiles(const std::string& bundle, std::string_view suffix);

}  // namespace tarvolen::linux_backend
