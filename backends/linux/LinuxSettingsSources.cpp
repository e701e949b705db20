/*
 * Builds a source for each supported settings program, hands both the same data folders, and
 * returns those that report themselves installed, GNOME before XFCE.
 */
#include "backends/linux/LinuxSettingsSources.h"

#include "backends/linux/GnomeSettingsSource.h"
#include "backends/linux/XfceSettingsSource.h"

namespace tarvolen::linux_backend {

SettingsIndex::Sources installedSettingsSources() {
  SettingsIndex::Sources sources;
  auto data = GnomeSettingsLayout::xdgDataDirectories();
  GnomeSettingsLayout gnome;
  gnome.dataDirectories = data;
  auto gnomeSource = std::make_shared<GnomeSettingsSource>(gnome);
  // With neither program installed the list is simply empty.
  if (gnomeSource->isInstalled()) sources.push_back(gnomeSource);
  XfceSettingsLayout xfce;
  xfce.dataDirectories = data;
  auto xfceSource = std::make_shared<XfceSettingsSource>(xfce);
  if (xfceSource->isInstalled()) sources.push_back(xfceSource);
  return sources;
}

}  // namespace tarvolen::linux_backend
