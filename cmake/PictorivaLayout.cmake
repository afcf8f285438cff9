# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
include_guard(GLOBAL)

# Adds each listed subdirectory that has a CMakeLists.txt, in order.
function(pictoriva_add_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
