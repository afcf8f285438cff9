// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/app/help_window.h"

#include "vesk/config/config.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace vesk {

std::unique_ptr<QDialog> make_help_window(const QString &text)
{
    auto window = std::make_unique<QDialog>();
    window->setObjectName(QStringLiteral("command_line_help"));
    window->setWindowTitle(VeskText::APP_NAME + QStringLiteral(" - Command line"));
    auto *layout = new QVBoxLayout(window.get());
    auto *view = new QPlainTextEdit(text);
    view->setObjectName(QStringLiteral("command_line_help_text"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setAccessibleName(window->windowTitle());
    layout->addWidget(view);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window.get(), &QDialog::reject);
    layout->addWidget(buttons);

    // The text's own size, then what the rest of the window takes around it.
    const QFontMetrics metrics(view->font());
    int text_width = 0;
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines)
        text_width = std::max(text_width, metrics.horizontalAdvance(line));
    const int frame = 2 * (view->frameWidth() + int(view->document()->documentMargin())) + 4;
    const QSize text_size(text_width + frame + view->verticalScrollBar()->sizeHint().width(),
                          int(lines.size()) * metrics.lineSpacing() + frame);
    const QMargins margins = layout->contentsMargins();
    QSize wanted(text_size.width() + margins.left() + margins.right(),
                 text_size.height() + margins.top() + margins.bottom() + layout->spacing()
                     + buttons->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    window->resize(wanted);
    return window;
}

bool can_show_windows()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

} // namespace vesk
