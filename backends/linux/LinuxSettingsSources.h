#pragma once

#include "settingsindex/SettingsIndex.h"

namespace tarvolen::linux_backend {

// A reader for every settings application installed here: GNOME Settings, the XFCE dialogs.
SettingsIndex::Sources installedSettingsSources();

}  // namespace tarvolen::linux_backend
