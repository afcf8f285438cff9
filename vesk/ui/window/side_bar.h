// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/kit/containers.h"

#include <QLabel>
#include <QPixmap>

namespace vesk {

class MainWindow;
class VeskLinker;
class SideBar;

namespace sidebar {
// The banner picture, stretched to the sidebar's fixed size.
class Icon : public QLabel
{
    Q_OBJECT
public:
    Icon(const QString &path, SideBar *parent_sidebar);

    QPixmap image;
    MainWindow *mainwindow;
};
} // namespace sidebar

// The banner column on the left of the window: half the window's height wide, full height.
class SideBar : public VContainer
{
    Q_OBJECT
public:
    SideBar(MainWindow *mainwindow, VeskLinker *linker);

    VeskLinker *linker;
    MainWindow *mainwindow;
    sidebar::Icon *image;
};

} // namespace vesk
