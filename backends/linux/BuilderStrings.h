#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvolen::linux_backend {

// One translatable message of an interface file, as its catalog knows it.
struct BuilderString {
  std::string context;  // empty when the message has none
  std::string msgid;
  bool operator==(const BuilderString&) const = default;
};

// The translatable labels, titles and subtitles of a GtkBuilder file, in document order; the
// accessible names and descriptions are left out, they are not shown. A file that is not
// well-formed yields the strings before the fault.
std::vector<BuilderString> readBuilderStrings(std::string_view xml);

// The shortcut descriptions of a GNOME Settings key binding list, and its section title first.
std::vector<BuilderString> readKeybindingStrings(std::string_view xml);

// A label as shown: Pango markup taken out where the text is valid markup, mnemonic underscores
// removed ("__" stays one underscore).
std::string displayedText(std::string_view label);

}  // namespace tarvolen::linux_backend
