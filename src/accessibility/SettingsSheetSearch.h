#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/ProcessID.h"
#include "runtime/Clock.h"
#include "text/Folding.h"

namespace tarvolen {

using RoleSet = std::set<std::string>;

// Whether the query occurs in the "AXValue", "AXTitle" or "AXDescription" of the element or of a
// descendant up to 24 levels down, leaving out the excluded element's subtree.
bool containsText(Accessibility& ax, const FoldedQuery& query, const AXElement& element,
                  const std::optional<AXElement>& excluded, int depth);

// The first descendant, depth first in pre-order, whose role is one of `roles`; 12 levels at most.
std::optional<AXElement> findFirstWithRole(Accessibility& ax, const AXElement& element,
                                           const RoleSet& roles, int depth);

// Every element among `elements` and their descendants (12 levels at most) whose role is one of
// `roles`, in pre-order.
std::vector<AXElement> collectWithRole(Accessibility& ax, const std::vector<AXElement>& elements,
                                       const RoleSet& roles, int depth);

// Expands the collapsed rows of the sheet's other outlines and looks again; rows expanded in vain
// are collapsed again.
bool expandOtherOutlines(Accessibility& ax, Clock& clock, const AXElement& sheet,
                         const AXElement& sidebar, const FoldedQuery& query);

// Finds the query inside the open sheet of a settings window, selecting the sheet's sidebar rows
// one after another until it shows up. Leaves the sheet as it found the text, or with the rows
// selected as before when the text is nowhere; blocks.
bool revealInSettingsSheet(Accessibility& ax, Clock& clock, ProcessID pid,
                           const FoldedQuery& query);

}  // namespace tarvolen
