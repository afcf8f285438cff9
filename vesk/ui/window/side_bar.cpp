// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/side_bar.h"

#include "vesk/config/config.h"
#include "vesk/ui/window/linker.h"
#include "vesk/ui/window/main_window.h"

namespace vesk {

namespace sidebar {

Icon::Icon(const QString &path, SideBar *parent_sidebar)
    : image(path)
    , mainwindow(parent_sidebar->linker ? parent_sidebar->linker->mainwindow
                                        : parent_sidebar->mainwindow)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setPixmap(image);
    setScaledContents(true);
    // The sidebar's fixed size, set afterwards, overrides this.
    setMaximumSize(0, 0);
    setStyleSheet(QStringLiteral("background-color: transparent;"));
}

} // namespace sidebar

SideBar::SideBar(MainWindow *mainwindow_, VeskLinker *linker_)
    : VContainer(QMargins(0, 0, 0, 0), 0), linker(linker_), mainwindow(mainwindow_)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout()->setAlignment(Qt::AlignTop);
    image = new sidebar::Icon(VeskIcons::SIDE_BANNER, this);
    layout()->addWidget(image, 0);
    const QSize banner_size(mainwindow->WINDOW_HEIGHT / 2, mainwindow->WINDOW_HEIGHT);
    setFixedSize(banner_size);
    image->setFixedSize(banner_size);
}

} // namespace vesk
