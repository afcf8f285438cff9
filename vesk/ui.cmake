# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# vesk_styles: the style sheets, built from the configuration constants.
# vesk_ui: the main window with its title bar and sidebar, the flow pages and VeskLinker, which
# implements the engine's reporter by forwarding to the pages.
add_library(vesk_styles STATIC config/styles.cpp config/styles.h)
target_include_directories(vesk_styles PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vesk_styles PUBLIC vesk_config Qt6::Core)

add_library(vesk_ui STATIC
    mainwindow.cpp mainwindow.h
    titlebar.cpp titlebar.h
    sidebar.cpp sidebar.h
    end_pages.cpp end_pages.h
    pageHome/home_page.cpp pageHome/home_page.h
    pageInstall/page_manager.cpp pageInstall/page_manager.h
    pageInstall/license_page.cpp pageInstall/license_page.h
    pageInstall/install_page.cpp pageInstall/install_page.h
    pageInstall/finish_page.cpp pageInstall/finish_page.h
    pageInstall/error_page.cpp pageInstall/error_page.h
    pageUpdate/page_manager.cpp pageUpdate/page_manager.h
    pageUpdate/update_page.cpp pageUpdate/update_page.h
    pageUpdate/finish_page.cpp pageUpdate/finish_page.h
    pageUpdate/error_page.cpp pageUpdate/error_page.h
    pageUninstall/page_manager.cpp pageUninstall/page_manager.h
    pageUninstall/uninstall_page.cpp pageUninstall/uninstall_page.h
    linker.cpp linker.h)
set_target_properties(vesk_ui PROPERTIES AUTOMOC ON)
target_include_directories(vesk_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vesk_ui PUBLIC vesk_widgets vesk_engine vesk_config Qt6::Widgets)
