// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/app/application_behaviours.h"

#include <QCoreApplication>
#include <QMetaEnum>

namespace vesk {

void VeskApplicationBehaviours::enable_high_dpi_scaling()
{
    // Looked up by name: Qt 6 keeps these attributes only for compatibility (and deprecates
    // them), a later Qt may drop them.
    const QMetaEnum attributes = QMetaEnum::fromType<Qt::ApplicationAttribute>();
    for (const char *name : {"AA_EnableHighDpiScaling", "AA_UseHighDpiPixmaps"}) {
        bool found = false;
        const int value = attributes.keyToValue(name, &found);
        if (found)
            QCoreApplication::setAttribute(static_cast<Qt::ApplicationAttribute>(value), true);
    }
}

} // namespace vesk
