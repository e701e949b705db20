/*
 * Builds the table of searchable settings texts and answers queries from it. warmUp runs the
 * sources on a background queue; they feed an ItemBuilder, which turns the offered strings into
 * items through makeItem, and the finished table is published in the shared state under its lock.
 * search, shownEntry and itemCount read what is published there and never start a build, so until
 * there is a table they return no results, the entry unchanged and 0.
 */
#include "settingsindex/SettingsIndex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "runtime/SharedInstance.h"
#include "settingsindex/CharacterClass.h"
#include "settingsindex/Placeholders.h"
#include "settingsindex/SettingsExtensions.h"

namespace tarvolen {
namespace {

std::string joined(const std::vector<std::string>& segments, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += separator;
    out += segments[i];
  }
  return out;
}

// Collects what the sources offer into the caller's vector, which must outlive it. `seen_` is
// emptied at each beginPane, so a text is kept once per pane but may recur in another.
class ItemBuilder final : public SettingsStringSink {
 public:
  explicit ItemBuilder(std::vector<SettingsIndex::Item>& items) : items_(items) {}

  void beginPane(const std::string&, const std::string&) override { seen_.clear(); }
  void offer(const std::string& text, const std::string& paneID, const std::string& paneName,
             const std::optional<std::string>& revealButton,
             const SettingsOrigin& origin) override {
    add(SettingsIndex::makeItem(text, paneID, paneName, revealButton, seen_, origin));
  }
  void endPane(const std::string& paneID, const std::string& paneName,
               const SettingsOrigin& nameOrigin) override {
    // The pane's name comes last and goes through the same checks, so a name already offered as a
    // table string adds no second item.
    add(SettingsIndex::makeItem(paneName, paneID, paneName, std::nullopt, seen_, nameOrigin));
  }

 private:
  void add(std::optional<SettingsIndex::Item> item) {
    if (item) items_.push_back(std::move(*item));
  }

  std::vector<SettingsIndex::Item>& items_;
  std::unordered_set<std::string> seen_;
};

}  // namespace

SettingsIndex::SettingsIndex(Runtime& runtime, Sources sources, PreferredLanguages& languages)
    : runtime_(runtime), sources_(std::move(sources)), languages_(languages) {}

SettingsIndex::SettingsIndex(Runtime& runtime, std::filesystem::path extensionsDirectory,
                             PreferredLanguages& languages)
    : SettingsIndex(
          runtime,
          Sources{std::make_shared<SettingsExtensionsSource>(std::move(extensionsDirectory))},
          languages) {}

SettingsIndex& SettingsIndex::configureShared(Runtime& runtime,
                                              std::filesystem::path extensionsDirectory,
                                              PreferredLanguages& languages) {
  // The recipe holds `runtime` and `languages` by reference, as the index does, so both must
  // outlive the shared index.
  SharedInstance<SettingsIndex>::configure(
      [&runtime, directory = std::move(extensionsDirectory), &languages] {
        return new SettingsIndex(runtime, directory, languages);
      });
  return shared();
}

SettingsIndex& SettingsIndex::configureShared(Runtime& runtime, Sources sources,
                                              PreferredLanguages& languages) {
  // The recipe must be copyable.
  auto held = std::make_shared<Sources>(std::move(sources));
  SharedInstance<SettingsIndex>::configure([&runtime, held, &languages] {
    return new SettingsIndex(runtime, std::move(*held), languages);
  });
  return shared();
}

SettingsIndex& SettingsIndex::shared() { return SharedInstance<SettingsIndex>::get(); }

void SettingsIndex::warmUp() {
  {
    std::lock_guard guard(state_->lock);
    if (state_->items) return;
  }
  // Two warm-ups before the first build ends start two builds; the first to finish is kept.
  runtime_.globalQueue(QualityOfService::utility)
      .async([state = state_, sources = sources_, languages = languages_.preferredLanguages()] {
        // Works on the state, sources and languages captured by value, not on `this`, so the job
        // can finish after the index is gone. The lock is taken just to check and to publish, not
        // during the slow build.
        auto items = buildItems(sources, languages);
        if (items.empty()) return;  // the next warm-up tries again
        Items table = std::make_shared<SettingsItemTable>(std::move(items));
        std::lock_guard guard(state->lock);
        if (!state->items) state->items = std::move(table);
      });
}

std::vector<SettingsIndex::Item> SettingsIndex::buildItems() {
  return buildItems(sources_, languages_.preferredLanguages());
}

std::vector<SettingsIndex::Item> SettingsIndex::buildItems(
    const Sources& sources, const std::vector<std::string>& preferredLanguages) {
  std::vector<Item> items;
  ItemBuilder builder(items);
  for (const auto& source : sources) source->enumerate(preferredLanguages, builder);
  return items;
}

std::vector<SettingsIndex::Item> SettingsIndex::buildItems(
    const std::filesystem::path& extensionsDirectory,
    const std::vector<std::string>& localizationKeys) {
  std::vector<Item> items;
  ItemBuilder builder(items);
  enumerateSettingsStrings(extensionsDirectory, localizationKeys, builder);
  return items;
}

std::optional<SettingsIndex::Item> SettingsIndex::makeItem(
    const std::string& candidate, const std::string& paneID, const std::string& paneName,
    const std::optional<std::string>& revealButton, std::unordered_set<std::string>& seen,
    const SettingsOrigin& origin) {
  if (!isSearchable(candidate)) return std::nullopt;
  // Keyed by the raw text, so "Wait %d min" and "Wait %u min" both pass although they are shown
  // alike. Texts refused above never enter the set.
  if (!seen.insert(candidate).second) return std::nullopt;

  auto split = splitPlaceholders(candidate);
  Item item;
  item.entry.id = SettingsEntry::makeID();
  item.entry.paneID = paneID;
  item.entry.paneName = paneName;
  item.entry.text = joined(split.segments, "…");
  // With no placeholder `allNumeric` is true as well, hence the test for more than one segment.
  item.entry.hasOnlyNumericPlaceholders = split.segments.size() > 1 && split.allNumeric;
  item.entry.segments = std::move(split.segments);
  item.entry.revealButton = revealButton;
  item.origin = origin;

  item.folded = foldText(item.entry.text);
  std::string token;
  // Folded characters gather into a token until one is neither letter nor number. The "…" that
  // stands for a placeholder is neither, so "up to %dmin" gives "up", "to" and "min", and words on
  // either side of a placeholder do not run together.
  for (std::size_t k = 0; k < item.folded.characterCount(); ++k) {
    auto c = foldedCharacter(item.folded, k);
    if (isLetterCharacter(c) || isNumberCharacter(c)) {
      token += c;
    } else if (!token.empty()) {
      item.tokens.insert(std::move(token));
      token.clear();
    }
  }
  if (!token.empty()) item.tokens.insert(std::move(token));
  return item;
}

SettingsIndex::Items SettingsIndex::snapshot() {
  std::lock_guard guard(state_->lock);
  // The caller gets its own reference to an immutable table, so it can read on without the lock.
  return state_->items;
}

std::vector<SettingsEntry> SettingsIndex::search(const FoldedQuery& query, std::size_t limit) {
  if (query.size() < SettingsItemTable::minimumQueryLength) return {};
  auto table = snapshot();
  if (!table) return {};
  return table->search(query, limit);
}

SettingsEntry SettingsIndex::shownEntry(const SettingsEntry& entry) {
  auto table = snapshot();
  if (!table) return entry;
  const auto& items = table->items();
  auto own = std::find_if(items.begin(), items.end(),
                          [&](const Item& item) { return item.entry.id == entry.id; });
  // Identifiers are made afresh in each build, so an entry from another build is not found and
  // comes back as it is, as does one without a key.
  if (own == items.end() || own->origin.key.empty()) return entry;
  // Where a preferred language stands in the list, "tr-TR" naming a "tr" catalog too; English is
  // every program's fallback, any other language comes last.
  auto languages = languages_.preferredLanguages();
  // A lower rank is better. With "tr-TR" as the sole preference, "tr_TR" and "tr" rank 0, "en"
  // ranks 1 and "fr" 2.
  auto rank = [&](std::string language) {
    std::replace(language.begin(), language.end(), '_', '-');
    for (std::size_t i = 0; i < languages.size(); ++i) {
      const std::string& preferred = languages[i];
      if (preferred == language || preferred.substr(0, preferred.find('-')) == language) return i;
    }
    return languages.size() + (language == "en" ? 0 : 1);
  };
  const Item* shown = &*own;
  // Looks for the same string, by pane, table and key, in a better ranked language. Only a
  // strictly lower rank replaces the choice, so on a tie the present one stays.
  for (const auto& item : items)
    if (item.entry.paneID == own->entry.paneID && item.origin.table == own->origin.table &&
        item.origin.key == own->origin.key &&
        rank(item.origin.language) < rank(shown->origin.language))
      shown = &item;
  return shown->entry;
}

std::size_t SettingsIndex::itemCount() {
  std::lock_guard guard(state_->lock);
  return state_->items ? state_->items->items().size() : 0;
}

}  // namespace tarvolen
