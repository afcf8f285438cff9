// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The installer's only top-level window: sidebar banner, title bar and the stack of flow pages.
// The command line chooses the start flow; the home page's cards navigate to the others.

#include "vesk/ui/window/window_flow.h"

#include <QMainWindow>
#include <QStringList>

namespace vesk {

class VeskApplication;
class VeskLinker;
class TitleBar;
class SideBar;
class HContainer;
class VContainer;
class SContainer;
class HSeparator;
class VSeparator;
namespace pages {
class HomePage;
}
namespace pages::install {
class InstallPageManager;
}
namespace pages::update {
class UpdatePageManager;
}
namespace pages::uninstall {
class UninstallPageManager;
}

// The start flow for an argument list whose first element is the program itself: update,
// uninstall or the home page.
WindowFlow start_flow_for_arguments(const QStringList &arguments);

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int WINDOW_WIDTH = 1200;
    static constexpr int WINDOW_HEIGHT = 685;

    explicit MainWindow(VeskApplication *app);
    ~MainWindow() override;

    // Brings the flow's pages to the front; each flow keeps the page it is on.
    void navigate(WindowFlow flow);
    WindowFlow current_flow() const;

    VeskApplication *application() const { return app_; }

private:
    void initialize();

    VeskApplication *app_;
    HContainer *main_container_ = nullptr;
    VContainer *home_container_ = nullptr;
    SContainer *page_manager_container_ = nullptr;
    VeskLinker *linker_ = nullptr;
    pages::HomePage *home_page_ = nullptr;
    pages::install::InstallPageManager *install_pages_ = nullptr;
    pages::update::UpdatePageManager *update_pages_ = nullptr;
    pages::uninstall::UninstallPageManager *uninstall_pages_ = nullptr;
    TitleBar *title_bar_ = nullptr;
    SideBar *side_bar_ = nullptr;
    HSeparator *title_separator_ = nullptr;
    VSeparator *side_separator_ = nullptr;
};

} // namespace vesk
