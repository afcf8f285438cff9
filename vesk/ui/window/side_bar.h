// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/kit/containers.h"

#include <QLabel>
#include <QPixmap>

namespace vesk {

namespace sidebar {
// The banner picture, stretched to the sidebar's fixed size.
class Icon : public QLabel
{
    Q_OBJECT
public:
    explicit Icon(const QString &path);

    QPixmap image;
};
} // namespace sidebar

// The banner column on the left of the window: half the window's height wide, full height.
class SideBar : public VContainer
{
    Q_OBJECT
public:
    // banner: the picture's file.
    SideBar(int window_height, const QString &banner);

    // Gives the column and its picture this size. The picture fills it: of another shape than
    // the banner, it shows the banner's middle part, never the banner squeezed.
    void set_banner_size(QSize size);

    sidebar::Icon *image;
};

} // namespace vesk
