// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What more than one flow's tables say or wait for.

#include <QString>

#include <chrono>

namespace vesk::flows {

// After a failed download: what the user can do about it.
inline const QString kDownloadAdvice = QStringLiteral(
    ", please check your internet connection. If the problem persists, please try again later, "
    "it may be a temporary issue on our end.");

// Lets the page draw the spinner before the first download starts (macOS).
inline constexpr std::chrono::milliseconds kSpinnerPause {250};

} // namespace vesk::flows
