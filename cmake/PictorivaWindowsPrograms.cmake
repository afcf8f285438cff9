# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# What every Windows program and library of the product that uses Qt needs, with Qt and the
# other libraries linked in statically (the Windows tree):
#
# pictoriva_import_qt_plugins(<target>)
#   Links exactly these static Qt plug-ins into <target> and registers them (Qt's
#   qt_import_plugins generates the Q_IMPORT_PLUGIN units): the "windows" platform, the
#   "windowsvista" style, and the JPEG and ICO image readers (the sidebar banner, the window
#   icon; PNG is built into Qt Gui). Without the platform plug-in no window can open; the other
#   plug-ins of the Windows Qt build (minimal, direct2d, gif) stay out.
#
# pictoriva_strip_windows_binary(<target>)
#   Links <target> without a symbol table: the launcher unpacks the application library at every
#   start, so its size is paid each time.
#
# Both do nothing outside the Windows tree.
include_guard(GLOBAL)

function(pictoriva_import_qt_plugins target)
    if(NOT PICTORIVA_WINDOWS_TREE)
        return()
    endif()
    # One INCLUDE_BY_TYPE list: a type name starts the plug-ins of that type.
    qt_import_plugins(${target}
        INCLUDE_BY_TYPE platforms Qt6::QWindowsIntegrationPlugin
                        styles Qt6::QWindowsVistaStylePlugin
                        imageformats Qt6::QJpegPlugin Qt6::QICOPlugin)
endfunction()

function(pictoriva_strip_windows_binary target)
    if(NOT PICTORIVA_WINDOWS_TREE)
        return()
    endif()
    target_link_options(${target} PRIVATE -s)
endfunction()
