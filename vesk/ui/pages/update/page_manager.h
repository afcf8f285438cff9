// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/kit/containers.h"

namespace vesk {
class MainWindow;
class VeskLinker;
} // namespace vesk

namespace vesk::pageUpdate {

class UpdatePage;
class FinishPage;
class ErrorPage;

// The update flow: the running update (0), then success (1) or failure (2). It only moves
// forward; both end pages leave the application.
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
    FinishPage *finish_page;
    ErrorPage *error_page;
};

} // namespace vesk::pageUpdate
