# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# The Windows compile check of the application library: the mingw-w64 tree configured with
# PICTORIVA_WINDOWS_COMPILE_CHECK=ON (scripts/windows-compile-check). Its targets are the ones
# the Windows build makes, with the sources CMake selects for WIN32, but every translation unit
# (moc's output included) is compiled with -fsyntax-only and nothing is linked: no Windows
# builds of Qt, curl, yaml-cpp, libzip or OpenSSL exist on this machine, only the host's
# headers. What it shows: the Windows sources parse and type-check with the project's warnings
# as errors against those headers. What it cannot show: that they link, that the host's Qt
# configuration matches a Windows Qt's, or anything about run-time behaviour.
include_guard(GLOBAL)

if(NOT (CMAKE_CROSSCOMPILING AND WIN32))
    message(FATAL_ERROR "PICTORIVA_WINDOWS_COMPILE_CHECK needs the mingw-w64 toolchain "
                        "(cmake/toolchain-mingw64.cmake)")
endif()

# Compile syntax-only; the object and library files are stamps so that Ninja knows what is
# checked. The dependency file still lists every header, so a changed header rechecks its units.
set(stamp "\"${CMAKE_COMMAND}\" -E touch")
set(CMAKE_CXX_COMPILE_OBJECT
    "<CMAKE_CXX_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -fsyntax-only <SOURCE> && ${stamp} <OBJECT>")
set(CMAKE_CXX_CREATE_STATIC_LIBRARY "${stamp} <TARGET>")
set(CMAKE_CXX_ARCHIVE_CREATE "${stamp} <TARGET>")
set(CMAKE_CXX_ARCHIVE_APPEND "${stamp} <TARGET>")
set(CMAKE_CXX_ARCHIVE_FINISH "")
set(CMAKE_CXX_CREATE_SHARED_LIBRARY "${stamp} <TARGET> <TARGET_IMPLIB>")
set(CMAKE_CXX_CREATE_SHARED_MODULE "${stamp} <TARGET>")
set(CMAKE_CXX_LINK_EXECUTABLE "${stamp} <TARGET>")
# moc needs no other target built first, so one failing unit does not hide the others' faults.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Qt's own packages, from the host. Its Vulkan headers would bring /usr/include into the
# include path, where the host's C library headers would shadow mingw-w64's; the application
# uses no Vulkan, so that dependency is an empty target.
list(APPEND CMAKE_FIND_ROOT_PATH /)
list(APPEND CMAKE_PREFIX_PATH /usr/lib/x86_64-linux-gnu/cmake)
add_library(WrapVulkanHeaders::WrapVulkanHeaders INTERFACE IMPORTED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)
qt_standard_project_setup()
# A shared library on Windows must name its import library; nothing is linked here, so the
# host's library file stands in for it.
get_directory_property(imported_targets IMPORTED_TARGETS)
foreach(target IN LISTS imported_targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY")
        set_target_properties(${target} PROPERTIES IMPORTED_IMPLIB ${CMAKE_COMMAND})
    endif()
endforeach()

# Every other library as its headers alone, through a directory that holds only them (never
# the whole of /usr/include, for the reason above).
set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(REMOVE_RECURSE ${host_headers})
file(MAKE_DIRECTORY ${host_headers}/openssl)
foreach(entry /usr/include/yaml-cpp /usr/include/nlohmann /usr/include/zip.h
              /usr/include/zipconf.h /usr/include/x86_64-linux-gnu/curl)
    if(NOT EXISTS ${entry})
        message(FATAL_ERROR "Windows compile check: ${entry} is missing (scripts/setup)")
    endif()
    get_filename_component(name ${entry} NAME)
    file(CREATE_LINK ${entry} ${host_headers}/${name} SYMBOLIC)
endforeach()
# OpenSSL keeps its architecture-dependent headers apart from the others.
file(GLOB openssl_headers /usr/include/openssl/*.h /usr/include/x86_64-linux-gnu/openssl/*.h)
foreach(header IN LISTS openssl_headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${host_headers}/openssl/${name} SYMBOLIC)
endforeach()

foreach(target CURL::libcurl yaml-cpp PkgConfig::LIBZIP nlohmann_json::nlohmann_json
               OpenSSL::SSL OpenSSL::Crypto)
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${host_headers})
endforeach()

# What a Windows build of Qt gives every unit that uses it.
add_compile_definitions(UNICODE _UNICODE)
