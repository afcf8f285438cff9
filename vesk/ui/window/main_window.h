// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The installer's only top-level window: sidebar banner, title bar and the stack of flow pages.
// The command line chooses the start flow; the home page's cards navigate to the others.

#include "vesk/ui/kit/window_flow.h"

#include <QMainWindow>
#include <QSize>
#include <QStringList>

#include <memory>

namespace vesk {

class VeskApplication;
struct Configuration;
class VeskLinker;
class TitleBar;
class SideBar;
class HContainer;
class VContainer;
class SContainer;
class HSeparator;
class VSeparator;
class PageViewport;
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

// The window's size where room is left for it (the screen's available area, the frame taken
// off): the designed size where it fits, else as much of it as fits.
QSize window_size_for_room(QSize room);
// The banner column's width in a window of that size: half the height at the designed size;
// in a smaller window it gives way before the pages do, and goes where too little is left.
int side_bar_width_for(QSize window_size);

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int WINDOW_WIDTH = 1200;
    static constexpr int WINDOW_HEIGHT = 685;
    // The banner column is not shown narrower than this.
    static constexpr int MIN_SIDE_BAR_WIDTH = WINDOW_HEIGHT / 4;

    // configuration: what the flows' pages and engines work with.
    MainWindow(VeskApplication *app, std::shared_ptr<const Configuration> configuration);
    ~MainWindow() override;

    // Brings the flow's pages to the front; each flow keeps the page it is on.
    void navigate(WindowFlow flow);
    WindowFlow current_flow() const;

    VeskApplication *application() const { return app_; }

    // Sizes the window for the screen it opens on; called by every show.
    void fit_to_screen();
    // Gives the window this fixed size and lays out the banner column and the title bar for it.
    void apply_size(QSize size);

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void initialize();
    // The home page, or the page manager of a flow.
    QWidget *pages_of(WindowFlow flow) const;
    // Moves the shown window, frame included, inside the screen's available area.
    void keep_on_screen();

    VeskApplication *app_;
    HContainer *main_container_ = nullptr;
    VContainer *home_container_ = nullptr;
    SContainer *page_manager_container_ = nullptr;
    PageViewport *page_viewport_ = nullptr;
    VeskLinker *linker_ = nullptr;
    pages::HomePage *home_page_ = nullptr;
    pages::install::InstallPageManager *install_pages_ = nullptr;
    pages::update::UpdatePageManager *update_pages_ = nullptr;
    pages::uninstall::UninstallPageManager *uninstall_pages_ = nullptr;
    TitleBar *title_bar_ = nullptr;
    SideBar *side_bar_ = nullptr;
    HSeparator *title_separator_ = nullptr;
    VSeparator *side_separator_ = nullptr;
    bool fitted_to_screen_ = false;
    bool placed_on_screen_ = false;
};

} // namespace vesk
