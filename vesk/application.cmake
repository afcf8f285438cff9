# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# vesk_application: start-up (VeskApplication, run), the command line and the quiet runs.
# main: the application library (main.so), exporting only run_code.
# installer: the Linux launcher with the real payload (build/native/installer).
if(NOT TARGET vesk_ui)
    message(STATUS "application: vesk_ui is not there yet; the application library is not built")
    return()
endif()

set(vesk_application_sources
    ${CMAKE_CURRENT_LIST_DIR}/application.cpp ${CMAKE_CURRENT_LIST_DIR}/application.h
    ${CMAKE_CURRENT_LIST_DIR}/command_line.cpp ${CMAKE_CURRENT_LIST_DIR}/command_line.h
    ${CMAKE_CURRENT_LIST_DIR}/unattended.cpp ${CMAKE_CURRENT_LIST_DIR}/unattended.h)
add_library(vesk_application STATIC ${vesk_application_sources})
target_include_directories(vesk_application PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vesk_application PUBLIC vesk_ui vesk_utilities_gui vesk_config Qt6::Widgets)

# Only run_code leaves the library: everything linked in from the static layers stays local.
set(PICTORIVA_MAIN_EXPORTS ${CMAKE_CURRENT_LIST_DIR}/application_exports.map)

add_library(main SHARED ${PROJECT_SOURCE_DIR}/main.cpp)
target_link_libraries(main PRIVATE vesk_application)
set_target_properties(main PROPERTIES PREFIX "" OUTPUT_NAME main)
if(NOT WIN32) # a DLL exports only what is marked dllexport
    target_link_options(main PRIVATE "LINKER:--version-script=${PICTORIVA_MAIN_EXPORTS}")
    set_target_properties(main PROPERTIES LINK_DEPENDS ${PICTORIVA_MAIN_EXPORTS})
endif()

# pictoriva_add_application_installer(<target> OUTPUT_NAME <name>
#                                     APPLICATION_LIBRARY <library> CA_BUNDLE <pem>)
# A launcher whose payload is what the application needs at run time: the library, the CA
# bundle it trusts and its assets. The real installer and the test installers all use it.
function(pictoriva_add_application_installer target)
    cmake_parse_arguments(ARG "" "OUTPUT_NAME;APPLICATION_LIBRARY;CA_BUNDLE" "" ${ARGN})
    pictoriva_add_launcher(${target} OUTPUT_NAME ${ARG_OUTPUT_NAME}
                           APPLICATION_LIBRARY ${ARG_APPLICATION_LIBRARY}
                           ENTRIES "ca-bundle.pem" ${ARG_CA_BUNDLE}
                           ENTRY_DIRECTORIES "vesk\\assets\\ui" ${PROJECT_SOURCE_DIR}/vesk/assets/ui)
endfunction()

if(COMMAND pictoriva_add_launcher)
    pictoriva_add_application_installer(installer OUTPUT_NAME installer APPLICATION_LIBRARY main
                                        CA_BUNDLE ${PICTORIVA_CA_BUNDLE})
    set_target_properties(installer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

if(COMMAND pictoriva_add_launcher AND NOT WIN32 AND BUILD_TESTING)
    # The same library with a test hook (an exit status chosen by the start-up test), and its
    # launcher; never part of the real installer.
    add_library(main_probe_exit SHARED ${PROJECT_SOURCE_DIR}/main.cpp ${vesk_application_sources})
    target_compile_definitions(main_probe_exit PRIVATE PICTORIVA_TEST_HOOKS)
    target_include_directories(main_probe_exit PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(main_probe_exit PRIVATE vesk_ui vesk_utilities_gui vesk_config
                                                  Qt6::Widgets)
    target_link_options(main_probe_exit PRIVATE "LINKER:--version-script=${PICTORIVA_MAIN_EXPORTS}")
    set_target_properties(main_probe_exit PROPERTIES PREFIX "")
    pictoriva_add_application_installer(installer_probe_exit OUTPUT_NAME installer_probe_exit
                                        APPLICATION_LIBRARY main_probe_exit
                                        CA_BUNDLE ${PICTORIVA_CA_BUNDLE})
endif()
