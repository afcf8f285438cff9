// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/recorder.h"

#include <Qt>

namespace vesk {

// Each record call below appends one line to the shared Journal; if it runs on a thread other than
// the one given to Journal::reset, that line is also kept in the off-GUI-thread list.
class VeskApplication;
class TitleBar;
class SideBar;
namespace pageInstall {
class InstallPageManager;
}
namespace pageUpdate {
class UpdatePageManager;
}
namespace pageUninstall {
class UninstallPageManager;
}

class VContainer
{
public:
    // The line starts with "home." rather than the class name, and the flag is appended through
    // QString::arg.
    void setEnabled(bool enabled) { record(QStringLiteral("home.setEnabled %1").arg(enabled)); }
};

class MainWindow
{
public:
    void show_install_page() { record(QStringLiteral("window.show_install_page")); }
    void setCursor(Qt::CursorShape shape)
    {
        // The shape is logged as its integer enum value, not its name.
        record(QStringLiteral("window.setCursor %1").arg(static_cast<int>(shape)));
    }

    // Every pointer defaults to null and must be assigned before anything dereferences it.
    VeskApplication *app = nullptr;
    TitleBar *titlebar = nullptr;
    SideBar *sidebar = nullptr;
    VContainer *home_container = nullptr;
    pageInstall::InstallPageManager *install_page_container = nullptr;
    pageUpdate::UpdatePageManager *update_page_container = nullptr;
    pageUninstall::UninstallPageManager *uninstall_page_container = nullptr;
};

} // namespace vesk
