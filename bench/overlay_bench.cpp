// One overlay window's repaint with 500 hits on a 1920x1080 display, painted by Qt's raster engine
// into an image as the window's backing store is, against a baseline measured in the same run: a
// full-screen fill of the same image (the least a full repaint costs). Also the repaint of what a
// step to the next hit changes, and an update with unchanged hits.
//
// Prints the times in ms and the ratios to the baseline; the target is a full repaint under 16 ms.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstdio>
#include <memory>
#include <vector>

#include "backends/fake/FakeScreens.h"
#include "bench/TimeKeepingReporter.h"
#include "overlay/HighlightOverlay.h"
#include "overlay/HighlightView.h"
#include "ui/qt/QtPainter.h"

namespace {

using namespace tarvolen;

constexpr double kWidth = 1920, kHeight = 1080;
constexpr int kHits = 500;

std::vector<Match> hits() {
  std::vector<Match> result;
  for (int i = 0; i < kHits; ++i) {
    Match m;
    m.rect = Rect(20 + (i % 20) * 95, 20 + (i / 20) * 42, 70, 18);
    result.push_back(m);
  }
  return result;
}

QImage& backingStore() {
  static QImage image(static_cast<int>(kWidth), static_cast<int>(kHeight),
                      QImage::Format_ARGB32_Premultiplied);
  return image;
}

// Paints `view` as the window does, clipped to `region` when it is not empty.
void repaint(const HighlightView& view, const QRegion& region) {
  QPainter p(&backingStore());
  if (!region.isEmpty()) p.setClipRegion(region);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(region.isEmpty() ? QRect(0, 0, kWidth, kHeight) : region.boundingRect(),
             Qt::transparent);
  qt::QtPainter painter(p, kHeight);
  view.draw(painter, kHeight);
}

HighlightView viewWithHits(std::size_t current) {
  HighlightView view({kWidth, kHeight});
  view.matches = hits();
  view.current = view.matches[current];
  return view;
}

void baselineFullScreenFill(benchmark::State& state) {
  for (auto _ : state) {
    QPainter p(&backingStore());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(0, 0, kWidth, kHeight), Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.fillRect(QRect(0, 0, kWidth, kHeight), QColor(0, 0, 0, 46));
  }
  benchmark::DoNotOptimize(backingStore().constBits());
}
BENCHMARK(baselineFullScreenFill)->Unit(benchmark::kMillisecond);

void fullRepaint500(benchmark::State& state) {
  const HighlightView view = viewWithHits(0);
  for (auto _ : state) repaint(view, QRegion());
  benchmark::DoNotOptimize(backingStore().constBits());
}
BENCHMARK(fullRepaint500)->Unit(benchmark::kMillisecond);

// Return moves the current hit: only the old and the new current boxes are painted again.
void stepRepaint500(benchmark::State& state) {
  HighlightView before = viewWithHits(0), after = viewWithHits(1);
  const auto changed = HighlightView::changedAreas(before.painting(kHeight),
                                                   after.painting(kHeight), before.bounds());
  for (auto _ : state) {
    QRegion region;
    for (const Rect& r : changed) region += qt::toWidgetSpace(r, kHeight).toAlignedRect();
    repaint(after, region);
  }
  benchmark::DoNotOptimize(backingStore().constBits());
}
BENCHMARK(stepRepaint500)->Unit(benchmark::kMillisecond);

class NoWindows final : public OverlayWindows {
  class Window final : public OverlayWindow {
   public:
    explicit Window(Rect frame) : frame_(frame), view_(frame.size) {}
    Rect frame() const override { return frame_; }
    HighlightView* highlightView() override { return &view_; }
    void setNeedsDisplay() override {}
    void orderFront() override {}
    void orderOut() override {}

   private:
    Rect frame_;
    HighlightView view_;
  };

 public:
  std::unique_ptr<OverlayWindow> makeWindow(const Rect& frame) override {
    return std::make_unique<Window>(frame);
  }
};

// A rescan that finds the same 500 hits: the draw-state comparison ends the update.
void unchangedUpdate500(benchmark::State& state) {
  fake::FakeScreens screens;
  screens.list = {{1, Rect(0, 0, kWidth, kHeight), {}, 1}};
  NoWindows windows;
  HighlightOverlay overlay(screens, windows);
  const auto list = hits();
  overlay.update(list, 0);
  for (auto _ : state) overlay.update(list, 0);
}
BENCHMARK(unchangedUpdate500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimeKeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double base = reporter.time("baselineFullScreenFill");
  std::printf("\n%d hits on %gx%g (ms; ratio = ours / full-screen fill):\n", kHits, kWidth,
              kHeight);
  std::printf("  full-screen fill  %8.3f\n", base);
  for (const char* name : {"fullRepaint500", "stepRepaint500", "unchangedUpdate500"}) {
    const double t = reporter.time(name);
    if (t > 0 && base > 0) std::printf("  %-17s %8.3f (%6.2fx)\n", name, t, t / base);
  }
  benchmark::Shutdown();
  return 0;
}
