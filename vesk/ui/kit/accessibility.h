// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// What assistive technology (screen readers through UI Automation on Windows and the AT-SPI bus
// on Linux) learns from the kit's own widgets. Qt's stock widgets describe themselves; the kit's
// painted widgets and its status lines need this unit.

#include <QAbstractButton>
#include <QLabel>
#include <QList>
#include <QWidget>

namespace vesk {

// Installs the kit's accessibility factory once: the progress bar is a progress bar with a value,
// the spinner a busy animation, and a kit label (VeskTextLabel) marked with mark_status_line a
// status bar. Every
// kit constructor that needs it calls it; calling it again does nothing.
void install_kit_accessibility();

// The label's texts are status lines: it is exposed with the status-bar role, and every new
// line is sent to assistive technology as a name change and an alert, so a screen reader
// speaks it without the user moving there (Qt has no live regions here). label is the QLabel of
// a VeskLabel or VeskTextPanel; call before it is first shown.
void mark_status_line(QLabel *label);

// Tells assistive technology that a status line has a new text; mark_status_line's labels call
// it themselves through their text changes.
void announce_status_line(QLabel *label);

// Escape on page, or on any widget inside it that has the focus, presses the first of buttons
// that is visible and enabled: the page's Cancel, Decline or Exit.
void set_escape_buttons(QWidget *page, const QList<QAbstractButton *> &buttons);

// Gives the focus to the first of widgets that is visible and enabled (a page's preferred
// control after a page change); returns false when none is.
bool focus_first_available(const QList<QWidget *> &widgets);

} // namespace vesk
