// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
//
// The Qt Gui half of the shared operations, kept out of the engine's dependencies.

#include "vesk/utilities/app_ops.h"

#include <QColor>
#include <QCoreApplication>
#include <QMetaEnum>
#include <QPainter>
#include <QPixmap>

namespace vesk {

void VeskApplicationBevaviours::enable_high_dpi_scaling()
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

QPixmap create_colored_pixmap(const QString &image_path, const QString &hex_color)
{
    const QPixmap source(image_path);
    const QColor color(hex_color);
    QPixmap result(source.size());
    result.fill(Qt::transparent);
    if (source.isNull())
        return result;
    QPainter painter(&result);
    painter.drawPixmap(0, 0, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    painter.end();
    return result;
}

} // namespace vesk
