// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/kit/containers.h"

namespace vesk {
class VeskReporter;
}

namespace vesk::pages::install {

class LicensePage;
class InstallPage;
class FinishPage;
class ErrorPage;

// The install flow: licence (0), install (1), finish (2), error (3). It only moves forward.
class InstallPageManager : public SContainer
{
    Q_OBJECT
public:
    // reporter: what the flow's engine reports to (the window's linker).
    explicit InstallPageManager(VeskReporter *reporter);

    void show_license_page();
    void show_install_page();
    void show_finish_page();
    void show_error_page(const QString &error_message);

    LicensePage *license_page;
    InstallPage *install_page;
    FinishPage *finish_page;
    ErrorPage *error_page;
};

} // namespace vesk::pages::install
