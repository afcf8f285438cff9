// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/config/config.h"
#include "vesk/ui/kit/containers.h"

#include <memory>

namespace vesk {
class VeskReporter;
}

namespace vesk::pages::update {

class UpdatePage;
class FinishPage;
class ErrorPage;

// The update flow: the running update, then success or failure. It only moves forward; both
// end pages leave the application.
class UpdatePageManager : public SContainer
{
    Q_OBJECT
public:
    enum class Page { update, finish, error };
    Q_ENUM(Page)

    // reporter: what the flow's engine reports to (the window's linker); configuration: the
    // engine's and the pages'.
    UpdatePageManager(VeskReporter *reporter, std::shared_ptr<const Configuration> configuration);

    void show_update_page();
    void show_finish_page(const QString &success_message);
    void show_error_page(const QString &error_message);
    Page current_page() const;

    // Owns the flow's engine; the linker forwards the engine's reports to it.
    UpdatePage *update_page() const { return update_page_; }
    FinishPage *finish_page() const { return finish_page_; }
    ErrorPage *error_page() const { return error_page_; }

private:
    std::shared_ptr<const Configuration> configuration_;
    UpdatePage *update_page_;
    FinishPage *finish_page_;
    ErrorPage *error_page_;
};

} // namespace vesk::pages::update
