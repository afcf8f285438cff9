// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include <QCoreApplication>

namespace vesk::pages {

// Ends the application's event loop with status 0: every flow ends here.
inline void exit_application()
{
    QCoreApplication::exit(0);
}

} // namespace vesk::pages
