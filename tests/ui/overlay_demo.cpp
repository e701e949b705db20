// Shows the real overlay windows over the current display, for looking at by hand:
//   overlay_demo SECONDS X,Y,W,H [X,Y,W,H...]
// The boxes are in global top-left coordinates; the first is current, and halfway through the
// second becomes current (as Return does), so a partial repaint can be looked at too.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "backends/linux/X11Connection.h"
#include "backends/linux/X11Screens.h"
#include "ui/qt/QtOverlayWindows.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: overlay_demo SECONDS X,Y,W,H...\n";
    return 2;
  }
  auto x = tarvolen::linux_backend::X11Connection::open();
  if (!x) return 1;
  tarvolen::linux_backend::X11Screens screens(x);
  auto overlay = tarvolen::qt::makeQtHighlightOverlay(screens);
  std::vector<tarvolen::Match> hits;
  for (int i = 2; i < argc; ++i) {
    double r[4];
    if (std::sscanf(argv[i], "%lf,%lf,%lf,%lf", &r[0], &r[1], &r[2], &r[3]) != 4) return 2;
    tarvolen::Match m;
    m.rect = tarvolen::Rect(r[0], r[1], r[2], r[3]);
    hits.push_back(m);
  }
  overlay->update(hits, hits.empty() ? std::nullopt : std::optional<std::size_t>(0));
  std::cout << "shown " << (tarvolen::qt::hasCompositingManager() ? "composited" : "outlines")
            << std::endl;
  const int milliseconds = static_cast<int>(std::atof(argv[1]) * 1000);
  if (hits.size() > 1) {
    QTimer::singleShot(milliseconds / 2, &app, [&] {
      overlay->update(hits, 1);
      std::cout << "stepped" << std::endl;
    });
  }
  QTimer::singleShot(milliseconds, &app, &QApplication::quit);
  return app.exec();
}
