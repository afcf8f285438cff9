# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# Windows x86-64 cross build with mingw-w64: posix threads, static C and C++ runtime,
# so installer.exe and the test programs run on a clean Windows (and under Wine).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PICTORIVA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PICTORIVA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PICTORIVA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PICTORIVA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PICTORIVA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine; the wrapper gives every run the prefix made for this test run.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/support/wine/run-wine)

# The Windows builds of Qt, OpenSSL, curl, zlib, libzip, yaml-cpp and nlohmann-json, when
# PICTORIVA_WINDOWS_DEPS names the prefix that scripts/windows-deps prints: find_package finds
# them there first. Qt's moc, rcc and uic come from the host (QT_HOST_PATH), of the same version.
if(PICTORIVA_WINDOWS_DEPS)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${PICTORIVA_WINDOWS_DEPS})
    list(APPEND CMAKE_PREFIX_PATH ${PICTORIVA_WINDOWS_DEPS})
    if(NOT QT_HOST_PATH)
        set(QT_HOST_PATH /usr)
        set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
    endif()
    # try_compile projects read this file again; they need the prefix too.
    list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PICTORIVA_WINDOWS_DEPS)
endif()
