/*
 * Connects a push button to a shortcut recorder and keeps its label current. The recorder gets its
 * key events through a wrapper around the given monitors, which renders the button after each key.
 * Clicks, hiding and changes of the setting lead to render() as well, so the label follows both
 * the recording flag and the stored shortcut.
 */
#include "ui/qt/QtShortcutRecorderButton.h"

#include "ui/qt/QtObservation.h"
#include "ui/qt/QtPanelStyle.h"

namespace tarvolen {

// The recorder's monitors, which re-render the label after each key: a cancelled or rejected
// combination changes no observable state, only the recording flag.
class QtShortcutRecorderButton::RenderingMonitors final : public LocalKeyMonitors {
 public:
  RenderingMonitors(LocalKeyMonitors& inner, QtShortcutRecorderButton& button)
      : inner_(inner), button_(button) {}

  std::optional<Token> addKeyDownMonitor(Handler handler) override {
    QtShortcutRecorderButton* button = &button_;
    return inner_.addKeyDownMonitor(
        [button, handler = std::move(handler)](const KeyEvent& event, WindowID window) {
          // The recorder handles the key first, so the label drawn next shows its new state; its
          // answer on whether the key was consumed is passed on unchanged.
          bool consumed = handler(event, window);
          button->render();
          return consumed;
        });
  }
  void removeMonitor(Token token) override { inner_.removeMonitor(token); }

 private:
  LocalKeyMonitors& inner_;
  QtShortcutRecorderButton& button_;
};

QtShortcutRecorderButton::QtShortcutRecorderButton(ShortcutSetting& setting,
                                                   LocalKeyMonitors& monitors, Sound& sound,
                                                   Localization& localization, QWidget* parent)
    : QPushButton(parent),
      monitors_(std::make_unique<RenderingMonitors>(monitors, *this)),
      recorder_(std::make_unique<ShortcutRecorder>(setting.binding(), setting, *monitors_, sound,
                                                   localization)) {
  setMinimumWidth(static_cast<int>(ShortcutRecorder::kMinimumLabelWidth));
  // Space and Return would start recording again from the keyboard right after a combination.
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] {
    recorder_->toggle();
    render();
  });
  observation_ = new QtObservation(setting, this, [this] { render(); });
}

// Defined here because the unique_ptr needs the complete RenderingMonitors to delete it.
QtShortcutRecorderButton::~QtShortcutRecorderButton() = default;

void QtShortcutRecorderButton::hideEvent(QHideEvent* event) {
  // Stopped before rendering, so the button does not reappear with the recording label.
  recorder_->stop();
  render();
  QPushButton::hideEvent(event);
}

void QtShortcutRecorderButton::render() {
  auto label = recorder_->label();
  setText(QString::fromStdString(label.text));
  QPalette colours = palette();
  // The colours come from the application's palette, since the button's own already carries the
  // ButtonText of the previous render.
  colours.setColor(QPalette::ButtonText, label.style == ShortcutRecorder::Style::primary
                                             ? QtPanelStyle::primary(QPalette())
                                             : QtPanelStyle::secondary(QPalette()));
  setPalette(colours);
}

}  // namespace tarvolen
