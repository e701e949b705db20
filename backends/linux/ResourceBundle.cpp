#include "backends/linux/ResourceBundle.h"

#include <gio/gio.h>

#include <algorithm>
#include <memory>

namespace tarvolen::linux_backend {
namespace {

// A damaged bundle can name deep or many paths; real ones are a few levels and files deep.
constexpr int maximumDepth = 16;
constexpr std::size_t maximumFiles = 10000;

struct Unref {
  void operator()(GResource* r) const { g_resource_unref(r); }
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};

void collect(GResource* resource, const std::string& directory, std::string_view suffix, int depth,
             std::vector<ResourceFile>& files) {
  if (depth > maximumDepth) return;
  char** children = g_resource_enumerate_children(resource, directory.c_str(),
                                                  G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (children == nullptr) return;
  for (char** child = children; *child != nullptr && files.size() < maximumFiles; ++child) {
    std::string name(*child);
    if (name.empty()) continue;
    std::string path = directory + name;
    if (name.back() == '/') {
      collect(resource, path, suffix, depth + 1, files);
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

}  // namespace

std::vector<ResourceFile> readResourceFiles(const std::string& bundle, std::string_view suffix) {
  std::vector<ResourceFile> files;
  if (bundle.empty()) return files;
  std::unique_ptr<GBytes, Unref> bytes(g_bytes_new(bundle.data(), bundle.size()));
  std::unique_ptr<GResource, Unref> resource(g_resource_new_from_data(bytes.get(), nullptr));
  if (!resource) return files;
  collect(resource.get(), "/", suffix, 0, files);
  std::sort(files.begin(), files.end(),
            [](const ResourceFile& a, const ResourceFile& b) { return a.path < b.path; });
  return files;
}

}  // namespace tarvolen::linux_backend
