// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/kit/containers.h"

namespace vesk {
class MainWindow;
class VeskLinker;
} // namespace vesk

namespace vesk::pageInstall {

class LicensePage;
class InstallPage;
class FinishPage;
class ErrorPage;

// The install flow: licence (0), install (1), finish (2), error (3). It only moves forward.
class InstallPageManager : public SContainer
{
    Q_OBJECT
public:
    InstallPageManager(MainWindow *mainwindow, VeskLinker *linker);

    void show_license_page();
    void show_install_page();
    void show_finish_page();
    void show_error_page(const QString &error_message);

    MainWindow *mainwindow;
    VeskLinker *linker;
    LicensePage *license_page;
    InstallPage *install_page;
    FinishPage *finish_page;
    ErrorPage *error_page;
};

} // namespace vesk::pageInstall
