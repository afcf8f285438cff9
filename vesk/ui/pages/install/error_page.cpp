// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/install/error_page.h"

namespace vesk::pageInstall {

ErrorPage::ErrorPage(MainWindow *mainwindow_, VeskLinker *linker_)
    : FlowErrorPage(mainwindow_, linker_, QStringLiteral("Installation Failed"))
{ }

} // namespace vesk::pageInstall
