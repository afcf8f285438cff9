// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/uiElementsBase/containers.h"

namespace vesk {
class MainWindow;
class VeskLinker;
} // namespace vesk

namespace vesk::pageUpdate {

class UpdatePage;

// The update flow. This version has one page, which says that updating is not available; the
// finish and error entries show their message on it.
class UpdatePageManager : public SContainer
{
    Q_OBJECT
public:
    UpdatePageManager(MainWindow *mainwindow, VeskLinker *linker);

    void show_update_page();
    void show_finish_page(const QString &success_message);
    void show_error_page(const QString &error_message);

    MainWindow *mainwindow;
    VeskLinker *linker;
    UpdatePage *update_page;
};

} // namespace vesk::pageUpdate
