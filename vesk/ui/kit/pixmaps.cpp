// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/pixmaps.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>

namespace vesk {

// Recolours the image as a silhouette.
QPixmap create_colored_pixmap(const QString &image_path, const QString &hex_color)
{
    const QPixmap source(image_path);
    const QColor color(hex_color);
    // The result takes the source's size, so an image that fails to load gives a null, zero-sized
    // pixmap, which the early return hands back.
    QPixmap result(source.size());
    result.fill(Qt::transparent);
    if (source.isNull())
        return result;
    QPainter painter(&result);
    painter.drawPixmap(0, 0, source);
    // With SourceIn each pixel keeps the alpha of the drawn image and takes the fill's colour, so
    // soft edges stay soft in the new colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    painter.end();
    return result;
}

} // namespace vesk
