#pragma once

#include <string>

namespace velmo::testkit {

// The libdecor plugin that draws the title bar of the program's window where
// the compositor draws none (weston, mutter): VELMO_LIBDECOR_PLUGIN names it
// ("cairo", "gtk"), cairo where unset.
std::string LibdecorPluginName();
// The installed plugin `name`'s file; empty where this release has none.
std::string LibdecorPluginFile(const std::string& name);
// Makes `folder` hold plugin `name` alone, for the clients' LIBDECOR_PLUGIN_DIR:
// libdecor then loads that one, not whichever it prefers of those installed
// (with GNOME's installed it would take that over cairo). Empty where the
// plugin is missing: libdecor then draws no title bar.
void MakeLibdecorPluginFolder(const std::string& folder, const std::string& name);

}  // namespace velmo::testkit
