// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/window/main_window.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/pages/home/home_page.h"
#include "vesk/ui/pages/install/page_manager.h"
#include "vesk/ui/pages/uninstall/page_manager.h"
#include "vesk/ui/pages/update/page_manager.h"
#include "vesk/ui/window/linker.h"
#include "vesk/ui/window/side_bar.h"
#include "vesk/ui/window/title_bar.h"

#include <QCoreApplication>

namespace vesk {

StartFlow start_flow_for_arguments(const QStringList &arguments)
{
    // The first element is the program itself, whatever it is called.
    const QStringList flow_arguments = arguments.mid(1);
    if (flow_arguments.contains(QStringLiteral("update"), Qt::CaseSensitive))
        return StartFlow::Update;
    if (flow_arguments.contains(QStringLiteral("uninstall"), Qt::CaseSensitive))
        return StartFlow::Uninstall;
    return StartFlow::Home;
}

MainWindow::MainWindow(VeskApplication *app_) : app(app_)
{
    setWindowOpacity(1.0);
    setFixedSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    setStyleSheet(VeskStyles::MAINWINDOW);
    setWindowTitle(VeskText::APP_NAME + QStringLiteral(" - Application Manager"));
    setAcceptDrops(false);

    main_container = new HContainer;
    setCentralWidget(main_container);
    home_container = new VContainer;
    page_manager_container = new SContainer;

    // Every page and engine is given the linker, so it exists before any of them.
    linker = new VeskLinker(this);
    linker->setParent(this);

    home_page_container = new HomePage(this, linker);
    install_page_container = new pageInstall::InstallPageManager(this, linker);
    update_page_container = new pageUpdate::UpdatePageManager(this, linker);
    uninstall_page_container = new pageUninstall::UninstallPageManager(this, linker);
    titlebar = new TitleBar(this, linker);
    sidebar = new SideBar(this, linker);

    title_sep = new HSeparator(VeskColor::SHADE_3);
    side_sep = new VSeparator(VeskColor::SHADE_3);

    main_container->layout()->addWidget(sidebar, 0);
    main_container->layout()->addWidget(side_sep, 0);
    main_container->layout()->addWidget(home_container, 1);

    home_container->layout()->addWidget(titlebar, 0);
    home_container->layout()->addWidget(title_sep, 0);
    home_container->layout()->addWidget(page_manager_container, 1);

    page_manager_container->layout()->addWidget(home_page_container);
    page_manager_container->layout()->addWidget(install_page_container);
    page_manager_container->layout()->addWidget(update_page_container);
    page_manager_container->layout()->addWidget(uninstall_page_container);

    initialize();
}

MainWindow::~MainWindow() = default;

void MainWindow::initialize()
{
    titlebar->set_title(VeskText::APP_NAME);
    titlebar->set_subtitle(QStringLiteral("Application Manager - ") + VeskText::INSTALLER_VERSION);
    switch (start_flow_for_arguments(QCoreApplication::arguments())) {
    case StartFlow::Update:
        launch_updater();
        break;
    case StartFlow::Uninstall:
        launch_uninstaller();
        break;
    case StartFlow::Home:
        show_home_page();
        break;
    }
}

void MainWindow::show_home_page()
{
    page_manager_container->show_widget(0);
}

void MainWindow::show_install_page()
{
    page_manager_container->show_widget(1);
}

void MainWindow::show_update_page()
{
    page_manager_container->show_widget(2);
}

void MainWindow::show_uninstall_page()
{
    page_manager_container->show_widget(3);
}

void MainWindow::launch_updater()
{
    show_update_page();
    update_page_container->show_update_page();
}

void MainWindow::launch_uninstaller()
{
    show_uninstall_page();
    uninstall_page_container->show_uninstall_page();
}

void MainWindow::exit_application()
{
    // QCoreApplication::exit is what the application object's exit is; calling it through the
    // class keeps this unit free of the application object's definition.
    QCoreApplication::exit(0);
}

int MainWindow::current_page_index() const
{
    return page_manager_container->layout()->currentIndex();
}

} // namespace vesk
