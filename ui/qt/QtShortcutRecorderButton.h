#pragma once

#include <QPushButton>
#include <memory>

#include "platform/LocalKeyMonitors.h"
#include "platform/Localization.h"
#include "platform/Sound.h"
#include "shortcuts/ShortcutRecorder.h"
#include "shortcuts/ShortcutSetting.h"

namespace tarvolen {

class QtObservation;

// The button that records the search shortcut, bound to the shortcut setting. Its only state of its
// own is the recorder's recording flag; hiding the button ends recording.
class QtShortcutRecorderButton final : public QPushButton {
 public:
  QtShortcutRecorderButton(ShortcutSetting& setting, LocalKeyMonitors& monitors, Sound& sound,
                           Localization& localization, QWidget* parent = nullptr);
  ~QtShortcutRecorderButton() override;

  ShortcutRecorder& recorder() { return *recorder_; }

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  class RenderingMonitors;
  void render();

  // Declared first: the recorder stops when destroyed and still needs its monitors.
  std::unique_ptr<RenderingMonitors> monitors_;
  std::unique_ptr<ShortcutRecorder> recorder_;
  QtObservation* observation_ = nullptr;
};

}  // namespace tarvolen
