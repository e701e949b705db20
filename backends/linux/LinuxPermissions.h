#pragma once

#include <functional>
#include <string>
#include <vector>

#include "backends/linux/AccessibilityBus.h"
#include "platform/Permissions.h"

namespace tarvolen::linux_backend {

// The two permissions as a Linux session has them. Accessibility: the session's accessibility bus
// answers and its switch (org.a11y.Status IsEnabled) is on; asking for it switches it on. Screen
// capture: the session has an X11 display; a Wayland session without one cannot be captured, and
// nothing can grant that.
class LinuxPermissions final : public Permissions {
 public:
  static constexpr const char* kNoSessionBus =
      "Oturumun D-Bus veri yolu yok; uygulamaların yazıları okunamıyor.";
  static constexpr const char* kNoAccessibilityBus =
      "Erişilebilirlik veri yolu yanıt vermiyor; at-spi2-core kurulu ve oturumda çalışıyor olmalı.";
  static constexpr const char* kSwitchedOff =
      "Oturumun erişilebilirliği kapalı; İzin Ver onu açar.";
  static constexpr const char* kWaylandOnly =
      "Bu bir X11'siz Wayland oturumu: ekran görüntüsü alınamıyor, yalnızca uygulamaların "
      "erişilebilirlik metni aranır.";
  static constexpr const char* kNoDisplay = "Ekran bulunamadı: DISPLAY tanımlı değil.";

  // `hasX11Display`: this process reached an X11 display. `closedApplications` lists the running
  // applications whose windows stay closed to accessibility.
  LinuxPermissions(bool hasX11Display,
                   std::function<std::vector<ClosedApplication>()> closedApplications);

  bool isAccessibilityTrusted() override;
  bool promptForAccessibilityTrust() override;
  bool preflightScreenCapture() override { return hasX11Display_; }
  bool requestScreenCapture() override { return hasX11Display_; }
  std::string accessibilityProblem() override;
  std::string screenCaptureProblem() override;
  std::vector<ClosedApplication> closedApplications() override;

 private:
  AccessibilityBus bus_;
  bool hasX11Display_;
  std::function<std::vector<ClosedApplication>()> closedApplications_;
};

}  // namespace tarvolen::linux_backend
