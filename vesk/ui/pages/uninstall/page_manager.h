// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/kit/containers.h"

namespace vesk {
class MainWindow;
class VeskLinker;
} // namespace vesk

namespace vesk::pageUninstall {

class UninstallPage;

// The uninstall flow: one page, which owns the uninstaller and ends the application.
class UninstallPageManager : public SContainer
{
    Q_OBJECT
public:
    UninstallPageManager(MainWindow *mainwindow, VeskLinker *linker);

    void show_uninstall_page();

    MainWindow *mainwindow;
    VeskLinker *linker;
    UninstallPage *uninstall_page;
};

} // namespace vesk::pageUninstall
