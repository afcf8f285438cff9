// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// UTF-8 <-> UTF-16 at the Win32 boundary, and the system's own error texts.

#include <string>
#include <string_view>

namespace vesk::platform::host {

std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);
// FormatMessageW's text for a Win32 or HRESULT code, without the trailing line break, followed
// by the code itself so that an untranslated code is still recognisable.
std::string system_error_text(unsigned long code);

} // namespace vesk::platform::host
