#include "search/FindController.h"

namespace tarvolen {

void FindController::step(int direction) {
  const auto& list = matches();
  if (list.empty()) {
    sound_.beep();
    return;
  }
  auto count = static_cast<long long>(list.size());
  long long base = currentIndex() ? static_cast<long long>(*currentIndex()) : -direction;
  long long index = ((base + direction) % count + count) % count;
  selectMatch(static_cast<std::size_t>(index));
}

void FindController::selectMatch(std::size_t index) {
  if (index >= matches().size()) return;
  currentIndex_.set(index);
  isCurrentDefault_ = false;
  overlay_->update(matches(), index);
  const Match& m = matches()[index];
  if (!m.isOffscreen || !m.element) return;

  // Stays current across the rescan that finds it at its new place.
  keepHit_ = m;
  AXElement element = *m.element;
  std::optional<AXRange> range = m.textRange;
  Accessibility& ax = accessibility_;
  AccessibilityReader& reader = reader_;
  DispatchQueue& main = mainQueue();
  Liveness weak = liveness();
  worker_->async([this, weak, element, range, &ax, &reader, &main] {
    // Lines scrolled away inside a visible text view: selecting them makes the view scroll, which
    // the view itself may not do when asked to scroll its element (GTK).
    if (!range || ax.setAttribute(element, kAXSelectedTextRangeAttribute, AXValue(*range)) !=
                      AXError::success)
      reader.scrollIntoView(element);
    main.async([this, weak] {
      if (!weak.expired() && isOpen()) requestScan();
    });
  });
}

void FindController::pressCurrent() {
  const auto& index = currentIndex();
  if (!index || *index >= matches().size()) return;
  Match m = matches()[*index];

  if (followUpQuery_ && m.element &&
      accessibility_.performAction(*m.element, "AXPress") == AXError::success) {
    followUpPress(m);
    return;
  }

  close();
  if (m.element && accessibility_.performAction(*m.element, "AXPress") == AXError::success) return;
  Point centre = m.rect.center();
  mouseEvents_.post(MouseEventType::leftMouseDown, centre);
  mouseEvents_.post(MouseEventType::leftMouseUp, centre);
}

}  // namespace tarvolen
