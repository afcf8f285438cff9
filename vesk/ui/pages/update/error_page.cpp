// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/update/error_page.h"

namespace vesk::pageUpdate {

ErrorPage::ErrorPage(MainWindow *mainwindow_, VeskLinker *linker_)
    : FlowErrorPage(mainwindow_, linker_, QStringLiteral("Update Failed"))
{ }

} // namespace vesk::pageUpdate
