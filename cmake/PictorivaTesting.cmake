# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# pictoriva_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>] [GUI] [WINE]
#                    [LABELS <labels...>] [TIMEOUT <seconds>] [ARGS <args...>])
#
# One executable per test unit (tests/<layer>/tst_<unit>.cpp), registered with CTest.
# GUI     the test builds widgets: it runs on the offscreen platform, no display needed, with
#         a 1600 x 900 screen (tests/support/offscreen-screen.json).
# WINE    the test is a Windows program of the cross tree: it runs under the Wine prefix made
#         for this test run (fixture "wine_prefix").
include_guard(GLOBAL)

function(pictoriva_add_test name)
    cmake_parse_arguments(ARG "GUI;WINE" "TIMEOUT" "SOURCES;LIBRARIES;LABELS;ARGS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set(labels ${ARG_LABELS})
    set(environment "QT_QPA_PLATFORM=offscreen")
    if(ARG_GUI)
        list(APPEND labels gui)
        # The window fits the screen it opens on: the offscreen platform's own screen (800 x 800)
        # would make it smaller than designed.
        set(environment "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/offscreen-screen.json")
    endif()
    if(ARG_WINE)
        list(APPEND labels wine)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS "${labels}"
                                            ENVIRONMENT "${environment}")
endfunction()

# Registers the Wine prefix fixture once per Windows tree: the prefix itself lives in the
# temporary directory that scripts/test exports as WINEPREFIX.
function(pictoriva_add_wine_prefix_fixture)
    if(TEST wine_prefix_setup)
        return()
    endif()
    add_test(NAME wine_prefix_setup
             COMMAND ${PROJECT_SOURCE_DIR}/tests/support/wine/make-prefix)
    set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 600
                                                      LABELS wine)
endfunction()
