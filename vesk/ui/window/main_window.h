// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The installer's only top-level window: sidebar banner, title bar and the stack of flow pages.
// The command line chooses the start flow.

#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/separators.h"

#include <QMainWindow>
#include <QStringList>

namespace vesk {

class VeskApplication;
class VeskLinker;
class TitleBar;
class SideBar;
class HomePage;
namespace pageInstall {
class InstallPageManager;
}
namespace pageUpdate {
class UpdatePageManager;
}
namespace pageUninstall {
class UninstallPageManager;
}

// The start flow for an argument list whose first element is the program itself.
enum class StartFlow { Home, Update, Uninstall };
StartFlow start_flow_for_arguments(const QStringList &arguments);

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(VeskApplication *app);
    ~MainWindow() override;

    void initialize();
    void show_home_page();
    void show_install_page();
    void show_update_page();
    void show_uninstall_page();
    void launch_updater();
    void launch_uninstaller();
    // Ends the application's event loop with status 0: every flow ends here.
    void exit_application();

    // Index of the page stack's current flow: 0 home, 1 install, 2 update, 3 uninstall.
    int current_page_index() const;

    VeskApplication *app;
    const int WINDOW_WIDTH = 1200;
    const int WINDOW_HEIGHT = 685;
    HContainer *main_container = nullptr;
    VContainer *home_container = nullptr;
    SContainer *page_manager_container = nullptr;
    VeskLinker *linker = nullptr;
    HomePage *home_page_container = nullptr;
    pageInstall::InstallPageManager *install_page_container = nullptr;
    pageUpdate::UpdatePageManager *update_page_container = nullptr;
    pageUninstall::UninstallPageManager *uninstall_page_container = nullptr;
    TitleBar *titlebar = nullptr;
    SideBar *sidebar = nullptr;
    HSeparator *title_sep = nullptr;
    VSeparator *side_sep = nullptr;
};

} // namespace vesk
