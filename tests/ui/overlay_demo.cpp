// Shows the real overlay windows over the current display, for looking at by hand:
//   overlay_demo SECONDS X,Y,W,H [X,Y,W,H...]   (global top-left boxes; the first is current)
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
  QTimer::singleShot(static_cast<int>(std::atof(argv[1]) * 1000), &app, &QApplication::quit);
  return app.exec();
}
