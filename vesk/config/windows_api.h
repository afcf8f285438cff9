// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The Win32 headers, for the application's own source files that call Win32 directly. Include
// it from source files only, never from a header: the Win32 headers define macros with the
// names of the application's identifiers, and a header would carry them to every includer.

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// wingdi.h's GDI status value; it would replace every identifier named ERROR.
#undef ERROR
#endif
