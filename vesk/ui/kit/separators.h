// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// One-pixel (by default) lines between regions of the window.

#include <QFrame>
#include <QMargins>
#include <QString>

namespace vesk {

class HSeparator : public QFrame
{
    Q_OBJECT
public:
    explicit HSeparator(const QString &color = default_color(), QMargins margins = {},
                        int line_width = 1);
    static QString default_color();
};

class VSeparator : public QFrame
{
    Q_OBJECT
public:
    explicit VSeparator(const QString &color = HSeparator::default_color(), QMargins margins = {},
                        int line_width = 1);
};

} // namespace vesk
