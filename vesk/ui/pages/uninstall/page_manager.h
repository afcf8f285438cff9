// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

#include "vesk/config/config.h"
#include "vesk/ui/kit/containers.h"

#include <memory>

namespace vesk {
class VeskReporter;
}

namespace vesk::pages::uninstall {

class UninstallPage;

// The uninstall flow: one page, which owns the uninstaller and ends the application.
class UninstallPageManager : public SContainer
{
    Q_OBJECT
public:
    // reporter: what the flow's engine reports to (the window's linker); configuration: the
    // engine's and the page's.
    UninstallPageManager(VeskReporter *reporter,
                         std::shared_ptr<const Configuration> configuration);

    void show_uninstall_page();

    // Owns the flow's engine; the linker forwards the engine's reports to it.
    UninstallPage *uninstall_page() const { return uninstall_page_; }

private:
    UninstallPage *uninstall_page_;
};

} // namespace vesk::pages::uninstall
