# SPDX-FileCopyrightText: 2026 Quorvantis
# SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#
# pictoriva_release_public_key_literal(<variable> <pem file or empty>)
# Sets <variable> to the text of the release public key as the inside of a C string literal
# (line breaks as \n), for vesk/config/build_settings.h.in; empty when no file is given. The
# file must be one ed25519 public key in PEM ("BEGIN PUBLIC KEY"), as publish_release
# --generate-key or "openssl pkey -pubout" write it: anything else stops the configuration, so
# a build never carries a key it could not use.
include_guard(GLOBAL)

function(pictoriva_release_public_key_literal variable pem_file)
    if(pem_file STREQUAL "")
        set(${variable} "" PARENT_SCOPE)
        return()
    endif()
    if(NOT EXISTS "${pem_file}" OR IS_DIRECTORY "${pem_file}")
        message(FATAL_ERROR "PICTORIVA_RELEASE_PUBLIC_KEY: no file ${pem_file}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pem_file}")
    file(READ "${pem_file}" pem)
    string(REPLACE "\r" "" pem "${pem}")
    if(NOT pem MATCHES "^-----BEGIN PUBLIC KEY-----\n[A-Za-z0-9+/=\n]+-----END PUBLIC KEY-----\n?$")
        message(FATAL_ERROR "PICTORIVA_RELEASE_PUBLIC_KEY: ${pem_file} is not one public key "
                            "in PEM (-----BEGIN PUBLIC KEY-----)")
    endif()
    find_program(PICTORIVA_OPENSSL openssl)
    if(PICTORIVA_OPENSSL)
        execute_process(COMMAND ${PICTORIVA_OPENSSL} pkey -pubin -in "${pem_file}" -noout -text
                        OUTPUT_VARIABLE description ERROR_QUIET RESULT_VARIABLE result)
        if(NOT result EQUAL 0 OR NOT description MATCHES "ED25519")
            message(FATAL_ERROR "PICTORIVA_RELEASE_PUBLIC_KEY: ${pem_file} is not an ed25519 "
                                "public key")
        endif()
    endif()
    string(REPLACE "\n" "\\n" pem "${pem}")
    set(${variable} "${pem}" PARENT_SCOPE)
endfunction()
