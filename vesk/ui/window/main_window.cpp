// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/main_window.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/kit/containers.h"
#include "vesk/ui/kit/separators.h"
#include "vesk/ui/pages/home/home_page.h"
#include "vesk/ui/pages/install/page_manager.h"
#include "vesk/ui/pages/uninstall/page_manager.h"
#include "vesk/ui/pages/update/page_manager.h"
#include "vesk/ui/window/linker.h"
#include "vesk/ui/window/page_viewport.h"
#include "vesk/ui/window/side_bar.h"
#include "vesk/ui/window/title_bar.h"

#include <QCoreApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace vesk {

// QStringList::contains matches whole elements with exact case, so "Update" or "--update" leads to
// home. update is checked first and wins when both are present: {"prog", "uninstall", "update"}
// gives update.
WindowFlow start_flow_for_arguments(const QStringList &arguments)
{
    // The first element is the program itself, whatever it is called.
    const QStringList flow_arguments = arguments.mid(1);
    if (flow_arguments.contains(QStringLiteral("update"), Qt::CaseSensitive))
        return WindowFlow::update;
    if (flow_arguments.contains(QStringLiteral("uninstall"), Qt::CaseSensitive))
        return WindowFlow::uninstall;
    return WindowFlow::home;
}

// boundedTo takes the smaller value in each dimension. Room 1366x700 gives 1200x685; room 1024x600
// gives 1024x600. A default QSize is (-1,-1), which isEmpty reports as empty.
QSize window_size_for_room(QSize room)
{
    const QSize designed(MainWindow::WINDOW_WIDTH, MainWindow::WINDOW_HEIGHT);
    if (room.isEmpty()) // no screen to go by
        return designed;
    return designed.boundedTo(room);
}

int side_bar_width_for(QSize window_size)
{
    // At the designed size this is 685/2 = 342 pixels.
    constexpr int designed_width = MainWindow::WINDOW_HEIGHT / 2;
    if (window_size == QSize(MainWindow::WINDOW_WIDTH, MainWindow::WINDOW_HEIGHT))
        return designed_width;
    // The flow column keeps its designed width (the rest of the window beside the banner and
    // its 1-pixel line) for as long as the banner can give way.
    constexpr int designed_column = MainWindow::WINDOW_WIDTH - designed_width - 1;
    // designed_column is 1200-342-1 = 857. For 1100x685: min(342, 1100-1-857 = 242) = 242. For
    // 1024x600: min(300, 166) = 166, below the 171 minimum (685/4), so the result is 0.
    const int width = std::min(window_size.height() / 2, window_size.width() - 1 - designed_column);
    // 0 means no banner: apply_size hides the banner and its separator.
    return width >= MainWindow::MIN_SIDE_BAR_WIDTH ? width : 0;
}

MainWindow::MainWindow(VeskApplication *app, std::shared_ptr<const Configuration> configuration)
    : app_(app)
{
    setWindowOpacity(1.0);
    // The designed size is set for now; fit_to_screen may shrink it on the first show.
    setFixedSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    setStyleSheet(VeskStyles::MAINWINDOW);
    setWindowTitle(tr("%1 - Application Manager").arg(VeskText::APP_NAME));
    setAcceptDrops(false);

    main_container_ = new HContainer;
    setCentralWidget(main_container_);
    home_container_ = new VContainer;
    home_container_->setObjectName(QStringLiteral("flow_column"));
    page_manager_container_ = new SContainer;

    // Every engine reports to the linker, so it exists before any page; it learns where the
    // pages are once they exist.
    linker_ = new VeskLinker(this);

    home_page_ = new pages::HomePage(configuration);
    install_pages_ = new pages::install::InstallPageManager(linker_, configuration);
    update_pages_ = new pages::update::UpdatePageManager(linker_, configuration);
    uninstall_pages_ = new pages::uninstall::UninstallPageManager(linker_, configuration);
    // The linker learns where the pages are only after all three managers exist; until then it has
    // only been handed to them as their reporter.
    linker_->report_to(install_pages_, update_pages_, uninstall_pages_);
    title_bar_ = new TitleBar;
    // The banner is built for the designed height; apply_size gives it its fitted size later.
    side_bar_ = new SideBar(WINDOW_HEIGHT, configuration->icons.side_banner);

    title_separator_ = new HSeparator(VeskColor::SHADE_3);
    title_separator_->setObjectName(QStringLiteral("title_separator"));
    side_separator_ = new VSeparator(VeskColor::SHADE_3);
    side_separator_->setObjectName(QStringLiteral("side_separator"));

    // The banner and its line keep width weight 0, so the flow column takes the remaining width.
    main_container_->layout()->addWidget(side_bar_, 0);
    main_container_->layout()->addWidget(side_separator_, 0);
    main_container_->layout()->addWidget(home_container_, 1);

    page_manager_container_->layout()->addWidget(home_page_);
    page_manager_container_->layout()->addWidget(install_pages_);
    page_manager_container_->layout()->addWidget(update_pages_);
    page_manager_container_->layout()->addWidget(uninstall_pages_);
    // The stack scrolls only where a small screen leaves a page less room than it needs.
    page_viewport_ = new PageViewport(page_manager_container_);

    home_container_->layout()->addWidget(title_bar_, 0);
    home_container_->layout()->addWidget(title_separator_, 0);
    home_container_->layout()->addWidget(page_viewport_, 1);

    // A card chosen on the home page switches the stack to that flow's page manager.
    connect(home_page_, &pages::HomePage::flow_chosen, this, &MainWindow::navigate);

    // This runs last, because it needs the title bar and every page manager to exist.
    initialize();
}

MainWindow::~MainWindow() = default;

void MainWindow::setVisible(bool visible)
{
    // Only the first show fits the window; later shows keep the size it was given then.
    if (visible && !fitted_to_screen_) {
        fitted_to_screen_ = true;
        fit_to_screen();
    }
    QMainWindow::setVisible(visible);
}

void MainWindow::fit_to_screen()
{
    // The frame is known once the system's window exists (before it is shown, on Windows).
    create();
    QSize room;
    // Without a screen, room stays the default invalid QSize, and window_size_for_room falls back
    // to the designed size.
    if (const QScreen *on = screen()) {
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        // Frame margins are taken off the available area. For example, 1366x728 with margins 8,
        // 31, 8, 8 leaves 1350x689, which window_size_for_room bounds to 1200x685.
        room = on->availableGeometry().size().shrunkBy(frame);
    }
    apply_size(window_size_for_room(room));
}

void MainWindow::apply_size(QSize size)
{
    setFixedSize(size);
    // The compact title bar is used only when the height shrank; a window narrowed only in width
    // keeps the full one.
    title_bar_->set_compact(size.height() < WINDOW_HEIGHT);
    const int side_width = side_bar_width_for(size);
    side_bar_->setVisible(side_width > 0);
    side_separator_->setVisible(side_width > 0);
    if (side_width > 0)
        side_bar_->set_banner_size(QSize(side_width, size.height()));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is
    // restored. Only the first non-spontaneous show schedules placement, and only once.
    if (!event->spontaneous() && !placed_on_screen_) {
        placed_on_screen_ = true;
        // Once the system has placed the window and drawn its frame.
        QTimer::singleShot(0, this, &MainWindow::keep_on_screen);
    }
}

void MainWindow::keep_on_screen()
{
    const QScreen *on = screen();
    if (!on)
        return;
    const QRect available = on->availableGeometry();
    // A frame that the system only drew now may leave the window less room than it was given.
    const QSize frame_size = frameGeometry().size() - size();
    // The size is recomputed with the frame that was actually drawn, and applied only if it
    // differs from the current size.
    const QSize fitting = window_size_for_room(available.size() - frame_size);
    if (fitting != size())
        apply_size(fitting);
    const QRect frame(frameGeometry().topLeft(), fitting + frame_size);
    // Each coordinate is clamped to the available area; right() and bottom() are inclusive, hence
    // the +1. With available x from 0 to 1365, a frame 1216 wide at left 300 gives min(300, 150) =
    // 150. A frame wider than the area keeps its left edge at available.left().
    const QPoint inside(
        std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width())),
        std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height())));
    if (inside != frame.topLeft())
        move(inside);
}

void MainWindow::initialize()
{
    title_bar_->set_title(VeskText::APP_NAME);
    title_bar_->set_subtitle(tr("Application Manager - %1").arg(VeskText::INSTALLER_VERSION));
    // The command line decides which flow is shown first.
    navigate(start_flow_for_arguments(QCoreApplication::arguments()));
}

void MainWindow::navigate(WindowFlow flow)
{
    // Only the visible page manager changes; each manager keeps its own current page.
    page_manager_container_->show_widget(pages_of(flow));
}

WindowFlow MainWindow::current_flow() const
{
    const QWidget *shown = page_manager_container_->current_widget();
    // A shown widget that matches no flow is reported as home.
    for (WindowFlow flow :
         {WindowFlow::home, WindowFlow::install, WindowFlow::update, WindowFlow::uninstall}) {
        if (pages_of(flow) == shown)
            return flow;
    }
    return WindowFlow::home;
}

QWidget *MainWindow::pages_of(WindowFlow flow) const
{
    switch (flow) {
    case WindowFlow::install:
        return install_pages_;
    case WindowFlow::update:
        return update_pages_;
    case WindowFlow::uninstall:
        return uninstall_pages_;
    case WindowFlow::home:
        break;
    }
    // home, and any value not handled above, gives the home page.
    return home_page_;
}

} // namespace vesk
