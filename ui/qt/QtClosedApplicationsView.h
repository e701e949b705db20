#pragma once

#include <QWidget>
#include <vector>

#include "platform/Permissions.h"

class QLabel;

namespace tarvolen {

// The running applications whose text accessibility cannot give, one a line, with the remedy under
// them; hidden while there are none.
class QtClosedApplicationsView final : public QWidget {
 public:
  explicit QtClosedApplicationsView(QWidget* parent = nullptr);

  void render(const std::vector<ClosedApplication>& applications);
  QLabel* namesLabel() const { return names_; }

 private:
  QLabel* names_ = nullptr;
};

}  // namespace tarvolen
