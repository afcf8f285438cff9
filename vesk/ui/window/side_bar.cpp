// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/side_bar.h"

#include "vesk/config/config.h"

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

SideBar::SideBar(int window_height) : VContainer(QMargins(0, 0, 0, 0), 0)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout()->setAlignment(Qt::AlignTop);
    image = new sidebar::Icon(VeskIcons::SIDE_BANNER);
    image->setAccessibleName(tr("%1 banner").arg(VeskText::APP_NAME));
    layout()->addWidget(image, 0);
    const QSize banner_size(window_height / 2, window_height);
    setFixedSize(banner_size);
    image->setFixedSize(banner_size);
}

} // namespace vesk
