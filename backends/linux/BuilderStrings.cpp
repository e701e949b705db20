/*
 * Pulls translatable text out of interface and key binding XML, and turns a label into the text a
 * user sees. Each reader gives GLib's markup parser a table of callbacks and a state struct on its
 * own stack; the callbacks append to that state as tags and text go by, and the reader returns
 * what has gathered. The two list readers ignore parse errors and keep what came before them,
 * while the label function falls back to its input.
 */
#include "backends/linux/BuilderStrings.h"

#include <glib.h>

#include <cstring>

namespace tarvolen::linux_backend {
namespace {

// Both arrays run in parallel and `names` ends with null. The value found belongs to the parser
// and lasts only for the callback, so callers copy it into a std::string.
const char* attribute(const char** names, const char** values, const char* wanted) {
  for (; *names != nullptr; ++names, ++values)
    if (std::strcmp(*names, wanted) == 0) return *values;
  return nullptr;
}

// An absent attribute arrives as null and counts as false.
bool isTrue(const char* value) {
  return value != nullptr &&
         (g_ascii_strcasecmp(value, "yes") == 0 || g_ascii_strcasecmp(value, "true") == 0 ||
          std::strcmp(value, "1") == 0);
}

// Runs a GMarkup parser over the bytes; the parser's callbacks fill `state`.
template <typename State>
void parse(std::string_view xml, const GMarkupParser& parser, State& state) {
  GMarkupParseContext* context =
      g_markup_parse_context_new(&parser, G_MARKUP_PREFIX_ERROR_POSITION, &state, nullptr);
  // The end call comes only after a successful parse, since GMarkup takes no more input on a
  // context that has failed. Its result can be ignored: the strings are already in `state`.
  if (g_markup_parse_context_parse(context, xml.data(), static_cast<gssize>(xml.size()), nullptr))
    g_markup_parse_context_end_parse(context, nullptr);
  g_markup_parse_context_free(context);
}

struct BuilderState {
  std::vector<BuilderString> strings;
  int accessibilityDepth = 0;  // inside <accessibility>: names for assistive technology only
  bool capturing = false;
  // Holds a message only while `capturing` is set.
  BuilderString current;
};

void builderStart(GMarkupParseContext*, const char* element, const char** names,
                  const char** values, gpointer data, GError**) {
  auto& state = *static_cast<BuilderState*>(data);
  if (std::strcmp(element, "accessibility") == 0) {
    ++state.accessibilityDepth;
    return;
  }
  // A child element ends the capture of the property around it, so a property is recorded only if
  // it holds nothing but text.
  state.capturing = false;
  if (state.accessibilityDepth > 0 || std::strcmp(element, "property") != 0) return;
  const char* name = attribute(names, values, "name");
  if (name == nullptr || !isTrue(attribute(names, values, "translatable"))) return;
  if (std::strcmp(name, "label") != 0 && std::strcmp(name, "title") != 0 &&
      std::strcmp(name, "subtitle") != 0)
    return;
  const char* context = attribute(names, values, "context");
  state.current = {context != nullptr ? context : "", ""};
  state.capturing = true;
}

void builderEnd(GMarkupParseContext*, const char* element, gpointer data, GError**) {
  auto& state = *static_cast<BuilderState*>(data);
  if (std::strcmp(element, "accessibility") == 0 && state.accessibilityDepth > 0) {
    --state.accessibilityDepth;
  } else if (state.capturing && !state.current.msgid.empty()) {
    // Reached at the end tag of the captured property, as any start tag in between would have
    // cleared `capturing`.
    state.strings.push_back(std::move(state.current));
  }
  // Cleared at every end tag, so that whitespace between elements is not added to a message.
  state.capturing = false;
  state.current = {};
}

// The text has its entities decoded and is not null-terminated. It is appended because one
// property can bring several calls, for instance when a comment splits its text.
void builderText(GMarkupParseContext*, const char* text, gsize length, gpointer data, GError**) {
  auto& state = *static_cast<BuilderState*>(data);
  if (state.capturing) state.current.msgid.append(text, length);
}

struct KeybindingState {
  std::vector<BuilderString> strings;
};

// Everything needed is in attributes, so start tags suffice. A list's tag opens before its
// entries, which puts the section title ahead of their descriptions.
void keybindingStart(GMarkupParseContext*, const char* element, const char** names,
                     const char** values, gpointer data, GError**) {
  auto& state = *static_cast<KeybindingState*>(data);
  const char* text = nullptr;
  if (std::strcmp(element, "KeyListEntries") == 0) {
    text = attribute(names, values, "name");
  } else if (std::strcmp(element, "KeyListEntry") == 0) {
    text = attribute(names, values, "description");
  }
  if (text == nullptr || *text == '\0') return;
  const char* context = attribute(names, values, "msgctxt");
  state.strings.push_back({context != nullptr ? context : "", text});
}

struct MarkupState {
  std::string text;
};

void markupText(GMarkupParseContext*, const char* text, gsize length, gpointer data, GError**) {
  static_cast<MarkupState*>(data)->text.append(text, length);
}

std::string withoutMnemonics(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_' && i + 1 < text.size()) {
      // Whatever follows is copied unexamined, so "a__b" gives "a_b" and "_Open" gives "Open". An
      // underscore at the very end is dropped.
      ++i;  // "_x" shows x; "__" shows one underscore
    } else if (text[i] == '_') {
      continue;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::vector<BuilderString> readBuilderStrings(std::string_view xml) {
  const GMarkupParser parser{builderStart, builderEnd, builderText, nullptr, nullptr};
  BuilderState state;
  parse(xml, parser, state);
  // A member of a local is not moved implicitly on return; without the move the vector would be
  // copied.
  return std::move(state.strings);
}

std::vector<BuilderString> readKeybindingStrings(std::string_view xml) {
  const GMarkupParser parser{keybindingStart, nullptr, nullptr, nullptr, nullptr};
  KeybindingState state;
  parse(xml, parser, state);
  return std::move(state.strings);
}

std::string displayedText(std::string_view label) {
  std::string text(label);
  if (text.find_first_of("<&") != std::string::npos) {
    // Wrapped so that markup with several top-level runs is one document.
    std::string document = "<markup>" + text + "</markup>";
    const GMarkupParser parser{nullptr, nullptr, markupText, nullptr, nullptr};
    MarkupState state;
    GMarkupParseContext* context = g_markup_parse_context_new(&parser, {}, &state, nullptr);
    bool valid = g_markup_parse_context_parse(context, document.data(),
                                              static_cast<gssize>(document.size()), nullptr) &&
                 g_markup_parse_context_end_parse(context, nullptr);
    g_markup_parse_context_free(context);
    // All or nothing: "<b>_Save</b> &amp; quit" becomes "_Save & quit" here and "Save & quit"
    // below, while the bare ampersand in "Fish & chips" fails the parse and leaves the label as it
    // was.
    if (valid) text = std::move(state.text);
  }
  return withoutMnemonics(text);
}

}  // namespace tarvolen::linux_backend
