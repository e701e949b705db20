// Walk speed over AT-SPI2 on the GTK test application with 2,000 and 20,000 elements: the tree walk
// of the logic through AtspiAccessibility, against a plain libatspi walk that reads the same per
// element (libatspi's defaults) measured in the same run on an identical application. The
// application's own CPU time per element bounds any reader of it; the walk's rate is also given
// as a share of that bound. It runs
// itself inside a private headless desktop (tests/linux/desktop.sh).
#include <atspi/atspi.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <thread>

#include "accessibility/AccessibilityEnablement.h"
#include "accessibility/TextNodeCollector.h"
#include "backends/linux/AtspiAccessibility.h"
#include "backends/linux/AtspiLock.h"
#include "bench/HeadlessDesktop.h"
#include "runtime/ThreadRuntime.h"
#include "tests/linux/ForwardingAccessibility.h"
#include "tests/linux/TestApp.h"

namespace {

using namespace tarvolen;
using tarvolen::linux_backend::AtspiAccessibility;
using tarvolen::testing::GtkApp;

// Counts the elements a walk asks for, one request per element.
struct CountingAccessibility {
  explicit CountingAccessibility(Accessibility& inner)
      : forwarding(inner, [this](const AXElement&) { ++elements; }) {}
  std::atomic<long> elements{0};
  tarvolen::testing::ForwardingAccessibility forwarding;
};

class NoWorkspace final : public Workspace {
 public:
  std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
  ProcessID ownProcessIdentifier() override { return 0; }
  bool isActive() override { return false; }
  bool activate(const RunningApplication&) override { return false; }
  void activateIgnoringOtherApps() override {}
  std::optional<RunningApplication> runningApplication(ProcessID) override { return std::nullopt; }
  std::vector<RunningApplication> runningApplications(const std::string&) override { return {}; }
  bool openURL(const std::string&) override { return false; }
  bool spawn(const std::vector<std::string>&) override { return false; }
  std::optional<SettingsPaneLaunch> settingsPaneLaunch(const std::string&) override {
    return std::nullopt;
  }
  bool fileExists(const std::string&) override { return false; }
};

// One fixture application per size and walk kind, so that neither walk profits from the other.
GtkApp& appFor(long labels, long kind) {
  static std::map<std::pair<long, long>, std::unique_ptr<GtkApp>> apps;
  auto& slot = apps[{labels, kind}];
  if (!slot) {
    slot = std::make_unique<GtkApp>(std::vector<std::string>{"--elements", std::to_string(labels)});
    if (!slot->waitUntilReady(std::chrono::seconds(120))) slot.reset();
  }
  // A large application takes a while to answer its first request; that is not the walk's speed.
  AtspiAccessibility ax;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (slot && std::chrono::steady_clock::now() < deadline) {
    AXValue windows = ax.copyAttribute(ax.applicationElement(slot->pid()), "AXWindows");
    if (windows.array() && !windows.array()->empty()) break;
    usleep(200 * 1000);
  }
  if (!slot) throw std::runtime_error("the GTK application did not start");
  return *slot;
}

std::map<std::pair<long, long>, double> rates;
// Elements per second of the application's own CPU time.
std::map<std::pair<long, long>, double> bounds;

// CPU seconds a process has used so far, from /proc.
double cpuSeconds(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return 0;
  char buffer[1024] = {};
  std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  std::string stat(buffer, n);
  std::size_t afterName = stat.rfind(')');
  if (afterName == std::string::npos) return 0;
  // Fields after the name: state is the 3rd field of the line, utime and stime the 14th and 15th.
  std::vector<std::string> fields;
  std::size_t at = afterName + 2;
  while (at < stat.size() && fields.size() < 13) {
    std::size_t space = stat.find(' ', at);
    fields.push_back(stat.substr(at, space - at));
    at = space == std::string::npos ? stat.size() : space + 1;
  }
  if (fields.size() < 13) return 0;
  return (std::stod(fields[11]) + std::stod(fields[12])) / sysconf(_SC_CLK_TCK);
}

// CPU seconds of each thread of this process so far, by name: which thread a parallel walk
// saturates.
std::map<std::string, double> threadCpuSeconds() {
  std::map<std::string, double> byName;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return byName;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::FILE* f =
        std::fopen(("/proc/self/task/" + std::string(entry->d_name) + "/stat").c_str(), "r");
    if (!f) continue;
    char buffer[1024] = {};
    std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    std::string stat(buffer, n);
    std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string name = stat.substr(open + 1, close - open - 1);
    unsigned long utime = 0, stime = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                    &utime, &stime) == 2)
      byName[name] += double(utime + stime) / sysconf(_SC_CLK_TCK);
  }
  closedir(dir);
  return byName;
}

// What the logic's walk reads per element, with plain libatspi calls.
long plainWalk(pid_t pid) {
  std::lock_guard lock(tarvolen::linux_backend::atspiLock());
  AtspiAccessible* desktop = atspi_get_desktop(0);
  AtspiAccessible* app = nullptr;
  for (int i = 0; i < atspi_accessible_get_child_count(desktop, nullptr) && !app; ++i) {
    AtspiAccessible* child = atspi_accessible_get_child_at_index(desktop, i, nullptr);
    if (child && static_cast<pid_t>(atspi_accessible_get_process_id(child, nullptr)) == pid)
      app = child;
    else if (child)
      g_object_unref(child);
  }
  g_object_unref(desktop);
  if (!app) return 0;
  long count = 0;
  std::deque<AtspiAccessible*> queue{app};
  while (!queue.empty()) {
    AtspiAccessible* e = queue.front();
    queue.pop_front();
    ++count;
    atspi_accessible_get_role(e, nullptr);
    g_free(atspi_accessible_get_name(e, nullptr));
    g_free(atspi_accessible_get_description(e, nullptr));
    AtspiText* text = atspi_accessible_get_text_iface(e);
    if (text) {
      g_free(atspi_text_get_text(text, 0, -1, nullptr));
      g_object_unref(text);
    }
    AtspiComponent* component = atspi_accessible_get_component_iface(e);
    if (component) {
      g_free(atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr));
      g_object_unref(component);
    }
    int children = atspi_accessible_get_child_count(e, nullptr);
    for (int i = 0; i < children; ++i)
      if (AtspiAccessible* c = atspi_accessible_get_child_at_index(e, i, nullptr))
        queue.push_back(c);
    g_object_unref(e);
  }
  return count;
}

void BM_Walk(benchmark::State& state) {
  long labels = state.range(0);
  long kind = state.range(1);
  bool plain = kind == 1;
  static AtspiAccessibility atspi;
  if (!atspi.isConnected()) {
    state.SkipWithError("no accessibility bus (run under tests/linux/desktop.sh)");
    return;
  }
  GtkApp* app = nullptr;
  try {
    app = &appFor(labels, kind);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  SteadyClock clock;
  NoWorkspace workspace;
  CountingAccessibility counting(atspi);
  AccessibilityEnablement enablement(counting.forwarding, workspace);
  TextNodeCollector collector(counting.forwarding, clock, enablement);
  long elements = 0;
  double seconds = 0;
  double appCpu = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double cpuBefore = cpuSeconds(app->pid());
    if (plain) {
      elements += plainWalk(app->pid());
    } else {
      long before = counting.elements.load();
      auto nodes = collector.collectTextNodes(app->pid(), 1000000, 600);
      benchmark::DoNotOptimize(nodes);
      elements += counting.elements.load() - before;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    appCpu += cpuSeconds(app->pid()) - cpuBefore;
  }
  state.counters["elements"] = static_cast<double>(elements) / state.iterations();
  // The application's own work per element: what bounds any reader of it.
  state.counters["app_cpu_us_per_element"] = elements ? 1e6 * appCpu / elements : 0;
  state.counters["elements_per_s"] = elements / seconds;
  rates[{labels, kind}] = elements / seconds;
  bounds[{labels, kind}] = appCpu > 0 ? elements / appCpu : 0;
}

BENCHMARK(BM_Walk)
    ->ArgNames({"labels", "plain"})
    ->Args({2000, 1})
    ->Args({2000, 0})
    ->Args({20000, 1})
    ->Args({20000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Two applications walked one after the other, then at the same time: with every libatspi request
// behind one lock, the parallel walks can overlap only where one application is slow to answer.
std::map<long, double> twoWalkSeconds;

void BM_TwoApplications(benchmark::State& state) {
  bool parallel = state.range(0) != 0;
  static AtspiAccessibility atspi;
  GtkApp* apps[2] = {nullptr, nullptr};
  try {
    apps[0] = &appFor(2000, 0);
    apps[1] = &appFor(2000, 1);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  SteadyClock clock;
  NoWorkspace workspace;
  AccessibilityEnablement enablement(atspi, workspace);
  TextNodeCollector collector(atspi, clock, enablement);
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto walk = [&](GtkApp* app) {
      benchmark::DoNotOptimize(collector.collectTextNodes(app->pid(), 1000000, 600));
    };
    if (parallel) {
      std::thread other(walk, apps[1]);
      walk(apps[0]);
      other.join();
    } else {
      walk(apps[0]);
      walk(apps[1]);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  twoWalkSeconds[parallel] = seconds / state.iterations();
}

BENCHMARK(BM_TwoApplications)
    ->ArgNames({"parallel"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Four applications of 1,500 labels walked at once with the scan's budgets, healthy and with one
// stopped, against one of them walked alone in the same run: the nodes each walk returns.
std::map<long, std::vector<double>> fourWalkNodes;
std::map<long, double> fourWalkSeconds;
// Per iteration: CPU seconds of each of our threads by name, and of each application.
std::map<long, std::map<std::string, double>> fourWalkThreadCpu;
std::map<long, std::vector<double>> fourWalkAppCpu;
double fourWalkAloneSeconds = 0;

void BM_FourApplications(benchmark::State& state) {
  long stopped = state.range(0);
  static AtspiAccessibility atspi;
  std::vector<GtkApp*> apps;
  try {
    for (long kind = 10; kind < 14; ++kind) apps.push_back(&appFor(1500, kind));
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  SteadyClock clock;
  NoWorkspace workspace;
  AccessibilityEnablement enablement(atspi, workspace);
  TextNodeCollector collector(atspi, clock, enablement);
  auto walk = [&](GtkApp* app, double budget = 0.8) {
    return static_cast<double>(collector.collectTextNodes(app->pid(), 20000, budget).size());
  };
  // Each application's first walk is its first contact, over the bus daemon, and shows whether it
  // may be asked straight; the walks compared are the ones after it.
  for (GtkApp* app : apps) walk(app, 10);
  auto aloneStart = std::chrono::steady_clock::now();
  double alone = walk(apps[0]);
  fourWalkAloneSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - aloneStart).count();
  if (stopped) kill(apps[3]->pid(), SIGSTOP);
  std::vector<double> nodes(apps.size(), 0);
  std::vector<double> appCpu(apps.size(), 0);
  auto threadsBefore = threadCpuSeconds();
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::vector<double> cpuBefore;
    for (GtkApp* app : apps) cpuBefore.push_back(cpuSeconds(app->pid()));
    std::vector<std::thread> walks;
    for (std::size_t i = 0; i < apps.size(); ++i)
      walks.emplace_back([&, i] { nodes[i] += walk(apps[i]); });
    for (auto& t : walks) t.join();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (std::size_t i = 0; i < apps.size(); ++i)
      appCpu[i] += cpuSeconds(apps[i]->pid()) - cpuBefore[i];
  }
  auto& threads = fourWalkThreadCpu[stopped];
  for (auto& [name, cpu] : threadCpuSeconds())
    threads[name] = (cpu - threadsBefore[name]) / state.iterations();
  for (auto& cpu : appCpu) cpu /= state.iterations();
  fourWalkAppCpu[stopped] = appCpu;
  if (stopped) kill(apps[3]->pid(), SIGCONT);
  for (auto& n : nodes) n /= state.iterations();
  nodes.push_back(alone);
  fourWalkNodes[stopped] = nodes;
  fourWalkSeconds[stopped] = seconds / state.iterations();
}

BENCHMARK(BM_FourApplications)
    ->ArgNames({"stopped"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  tarvolen::enterHeadlessDesktop(argc, argv, TARVOLEN_DESKTOP_SH);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (long labels : {2000L, 20000L}) {
    auto plain = rates.find({labels, 1});
    auto ours = rates.find({labels, 0});
    if (plain == rates.end() || ours == rates.end() || plain->second <= 0) continue;
    double bound = bounds[{labels, 0}];
    std::printf(
        "%ld labels: %.0f elements/s, plain libatspi walk %.0f elements/s, ratio %.2f; the "
        "application's CPU allows %.0f elements/s, the walk reaches %.2f of that\n",
        labels, ours->second, plain->second, ours->second / plain->second, bound,
        bound > 0 ? ours->second / bound : 0.0);
  }
  if (twoWalkSeconds.count(0) && twoWalkSeconds.count(1) && twoWalkSeconds[0] > 0)
    std::printf("two applications walked in parallel: %.2f of the time one after the other\n",
                twoWalkSeconds[1] / twoWalkSeconds[0]);
  for (auto& [stopped, nodes] : fourWalkNodes) {
    std::printf("four applications at once%s: %.2f s; nodes per walk",
                stopped ? ", one stopped" : "", fourWalkSeconds[stopped]);
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) std::printf(" %.0f", nodes[i]);
    // The healthy walks' mean against one walk alone: 1.0 when they do not share a bottleneck.
    double sum = 0;
    int healthy = 0;
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
      if (!(stopped && i == 3)) sum += nodes[i], ++healthy;
    std::printf(" (one walked alone: %.0f in %.2f s; healthy walks' mean against it %.2f)\n",
                nodes.back(), fourWalkAloneSeconds,
                nodes.back() > 0 && healthy ? sum / healthy / nodes.back() : 0.0);
    std::printf("  CPU seconds per round: applications");
    for (double cpu : fourWalkAppCpu[stopped]) std::printf(" %.2f", cpu);
    std::printf("; our threads");
    for (auto& [name, cpu] : fourWalkThreadCpu[stopped])
      if (cpu >= 0.02) std::printf(" %s %.2f", name.c_str(), cpu);
    std::printf("\n");
  }
  return 0;
}
