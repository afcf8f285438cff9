// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include <QPixmap>
#include <QString>

namespace vesk {

// The picture's alpha in one colour.
QPixmap create_colored_pixmap(const QString &image_path, const QString &hex_color);

} // namespace vesk
