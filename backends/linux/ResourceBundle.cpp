#include "backends/linux/ResourceBundle.h"

#include <gio/gio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace tarvolen::linux_backend {
namespace {

// A damaged bundle can name deep, many or circular paths; real ones are a few levels deep and a
// few hundred files wide.
constexpr int maximumDepth = 16;
constexpr std::size_t maximumVisits = 10000;

struct Unref {
  void operator()(GResource* r) const { g_resource_unref(r); }
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};

void collect(GResource* resource, const std::string& directory, std::string_view suffix, int depth,
             std::size_t& visits, std::vector<ResourceFile>& files) {
  if (depth > maximumDepth || ++visits > maximumVisits) return;
  char** children = g_resource_enumerate_children(resource, directory.c_str(),
                                                  G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (children == nullptr) return;
  for (char** child = children; *child != nullptr && visits < maximumVisits; ++child, ++visits) {
    std::string name(*child);
    if (name.empty()) continue;
    std::string path = directory + name;
    if (name.back() == '/') {
      collect(resource, path, suffix, depth + 1, visits, files);
      continue;
    }
    if (path.size() < suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    std::unique_ptr<GBytes, Unref> data(
        g_resource_lookup_data(resource, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    if (!data) continue;
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(data.get(), &size));
    files.push_back(
        {path, std::string(bytes != nullptr ? bytes : "", bytes != nullptr ? size : 0)});
  }
  g_strfreev(children);
}

// g_resource_new_from_data trusts its bytes, and GLib asserts on a damaged bundle; a bundle loaded
// from a file is checked. The file is an anonymous one in memory.
GResource* loadChecked(const std::string& bundle) {
  int fd = memfd_create("tarvolen-resource", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  std::size_t written = 0;
  while (written < bundle.size()) {
    auto n = write(fd, bundle.data() + written, bundle.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  GResource* resource = nullptr;
  if (written == bundle.size())
    resource = g_resource_load(("/proc/self/fd/" + std::to_string(fd)).c_str(), nullptr);
  close(fd);  // the resource keeps its own mapping
  return resource;
}

}  // namespace

std::vector<ResourceFile> readResourceFiles(const std::string& bundle, std::string_view suffix) {
  std::vector<ResourceFile> files;
  if (bundle.empty()) return files;
  std::unique_ptr<GResource, Unref> resource(loadChecked(bundle));
  if (!resource) return files;
  std::size_t visits = 0;
  collect(resource.get(), "/", suffix, 0, visits, files);
  std::sort(files.begin(), files.end(),
            [](const ResourceFile& a, const ResourceFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace tarvolen::linux_backend
