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
#include "vesk/ui/window/side_bar.h"
#include "vesk/ui/window/title_bar.h"

#include <QCoreApplication>

namespace vesk {

namespace {

// The page stack's order.
constexpr WindowFlow stack_order[]
    = {WindowFlow::home, WindowFlow::install, WindowFlow::update, WindowFlow::uninstall};

} // namespace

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

MainWindow::MainWindow(VeskApplication *app) : app_(app)
{
    setWindowOpacity(1.0);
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

    home_page_ = new pages::HomePage;
    install_pages_ = new pages::install::InstallPageManager(linker_);
    update_pages_ = new pages::update::UpdatePageManager(linker_);
    uninstall_pages_ = new pages::uninstall::UninstallPageManager(linker_);
    linker_->report_to(install_pages_, update_pages_, uninstall_pages_);
    title_bar_ = new TitleBar;
    side_bar_ = new SideBar(WINDOW_HEIGHT);

    title_separator_ = new HSeparator(VeskColor::SHADE_3);
    title_separator_->setObjectName(QStringLiteral("title_separator"));
    side_separator_ = new VSeparator(VeskColor::SHADE_3);
    side_separator_->setObjectName(QStringLiteral("side_separator"));

    main_container_->layout()->addWidget(side_bar_, 0);
    main_container_->layout()->addWidget(side_separator_, 0);
    main_container_->layout()->addWidget(home_container_, 1);

    home_container_->layout()->addWidget(title_bar_, 0);
    home_container_->layout()->addWidget(title_separator_, 0);
    home_container_->layout()->addWidget(page_manager_container_, 1);

    page_manager_container_->layout()->addWidget(home_page_);
    page_manager_container_->layout()->addWidget(install_pages_);
    page_manager_container_->layout()->addWidget(update_pages_);
    page_manager_container_->layout()->addWidget(uninstall_pages_);

    connect(home_page_, &pages::HomePage::flow_chosen, this, &MainWindow::navigate);

    initialize();
}

MainWindow::~MainWindow() = default;

void MainWindow::initialize()
{
    title_bar_->set_title(VeskText::APP_NAME);
    title_bar_->set_subtitle(tr("Application Manager - %1").arg(VeskText::INSTALLER_VERSION));
    navigate(start_flow_for_arguments(QCoreApplication::arguments()));
}

void MainWindow::navigate(WindowFlow flow)
{
    for (int index = 0; index < int(std::size(stack_order)); ++index) {
        if (stack_order[index] == flow)
            page_manager_container_->show_widget(index);
    }
}

WindowFlow MainWindow::current_flow() const
{
    return stack_order[page_manager_container_->layout()->currentIndex()];
}

} // namespace vesk
