// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/side_bar.h"

#include "vesk/config/config.h"

#include <cstdlib>

namespace vesk {

namespace sidebar {

Icon::Icon(const QString &path) : image(path)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setPixmap(image);
    setScaledContents(true);
    // The sidebar's fixed size, set afterwards, overrides this.
    setMaximumSize(0, 0);
    setStyleSheet(QStringLiteral("background-color: transparent;"));
}

} // namespace sidebar

SideBar::SideBar(int window_height, const QString &banner) : VContainer(QMargins(0, 0, 0, 0), 0)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout()->setAlignment(Qt::AlignTop);
    image = new sidebar::Icon(banner);
    image->setAccessibleName(tr("%1 banner").arg(VeskText::APP_NAME));
    layout()->addWidget(image, 0);
    set_banner_size(QSize(window_height / 2, window_height));
}

void SideBar::set_banner_size(QSize size)
{
    setFixedSize(size);
    image->setFixedSize(size);
    const QSize picture = image->image.size();
    if (picture.isEmpty() || size.isEmpty())
        return;
    // The part of the picture with the column's shape, as large as the picture allows.
    QSize part = size.scaled(picture, Qt::KeepAspectRatio);
    if (std::abs(part.width() - picture.width()) <= 1
        && std::abs(part.height() - picture.height()) <= 1)
        part = picture; // the same shape, give or take rounding
    const QPoint corner((picture.width() - part.width()) / 2,
                        (picture.height() - part.height()) / 2);
    image->setPixmap(part == picture ? image->image : image->image.copy(QRect(corner, part)));
}

} // namespace vesk
