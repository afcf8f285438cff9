// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/ui/kit/containers.h"

namespace vesk {
class VeskReporter;
}

namespace vesk::pages::update {

class UpdatePage;
class FinishPage;
class ErrorPage;

// The update flow: the running update (0), then success (1) or failure (2). It only moves
// forward; both end pages leave the application.
class UpdatePageManager : public SContainer
{
    Q_OBJECT
public:
    // reporter: what the flow's engine reports to (the window's linker).
    explicit UpdatePageManager(VeskReporter *reporter);

    void show_update_page();
    void show_finish_page(const QString &success_message);
    void show_error_page(const QString &error_message);

    UpdatePage *update_page;
    FinishPage *finish_page;
    ErrorPage *error_page;
};

} // namespace vesk::pages::update
