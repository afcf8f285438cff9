// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/recorder.h"

namespace vesk::pageInstall {

class InstallPage;

class InstallPageManager
{
public:
    void show_finish_page() { record(QStringLiteral("install.show_finish_page")); }
    // The message follows a single space, so an empty message leaves a line that ends in that
    // space.
    void show_error_page(const QString &message)
    {
        record(QStringLiteral("install.show_error_page ") + message);
    }
    // Null by default; it is not set by this class.
    InstallPage *install_page = nullptr;
};

} // namespace vesk::pageInstall
