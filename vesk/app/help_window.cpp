// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/app/help_window.h"

#include "vesk/config/config.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// A fixed-pitch font the system has: the platform's own where it is one (a Windows without
// Courier New, such as Wine's, maps it to a proportional face), else a known one, else the first
// the font database lists.
QFont fixed_pitch_font()
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(system).fixedPitch())
        return system;
    const QStringList families = QFontDatabase::families();
    QStringList candidates {QStringLiteral("Consolas"),        QStringLiteral("Courier New"),
                            QStringLiteral("Lucida Console"),  QStringLiteral("DejaVu Sans Mono"),
                            QStringLiteral("Liberation Mono"), QStringLiteral("Noto Mono")};
    for (const QString &family : families) {
        if (!candidates.contains(family) && QFontDatabase::isFixedPitch(family))
            candidates.append(family);
    }
    for (const QString &family : candidates) {
        if (!families.contains(family))
            continue;
        QFont font(family, system.pointSize() > 0 ? system.pointSize() : 10);
        if (QFontInfo(font).fixedPitch())
            return font;
    }
    return system;
}

// The help's text, as large as it needs to show every line whole, measured with the font the
// view draws with.
class HelpText : public QPlainTextEdit
{
public:
    explicit HelpText(const QString &text) : QPlainTextEdit(text) { }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        int width = 0;
        int lines = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            width = std::max(width, metrics.horizontalAdvance(block.text()));
            ++lines;
        }
        // Around the text: the document's margin and the frame on each side, the cursor's
        // room, and a line's descent below the last line.
        const int around = 2 * (int(std::ceil(document()->documentMargin())) + frameWidth());
        return {width + around + 2 * metrics.averageCharWidth(),
                lines * metrics.lineSpacing() + around + metrics.height()};
    }
};

// Once shown, the window grows by what its text still lacks (the system's own text layout can
// take a few pixels more than the measure), within the screen.
class HelpWindow : public QDialog
{
protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        QTimer::singleShot(0, this, [this] {
            auto *view = findChild<QPlainTextEdit *>();
            if (!view)
                return;
            const int wider = view->horizontalScrollBar()->maximum();
            const int taller
                = view->verticalScrollBar()->maximum() * view->fontMetrics().lineSpacing();
            if (wider <= 0 && taller <= 0)
                return;
            QSize grown = size() + QSize(std::max(wider, 0), std::max(taller, 0))
                + QSize(view->verticalScrollBar()->sizeHint().width(),
                        view->horizontalScrollBar()->sizeHint().height());
            if (const QScreen *on = screen())
                grown = grown.boundedTo(on->availableGeometry().size() * 9 / 10);
            resize(grown);
        });
    }
};

} // namespace

std::unique_ptr<QDialog> make_help_window(const QString &text)
{
    auto window = std::make_unique<HelpWindow>();
    window->setObjectName(QStringLiteral("command_line_help"));
    window->setWindowTitle(VeskText::APP_NAME + QStringLiteral(" - Command line"));
    auto *layout = new QVBoxLayout(window.get());
    auto *view = new HelpText(text);
    view->setObjectName(QStringLiteral("command_line_help_text"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(fixed_pitch_font());
    view->setAccessibleName(window->windowTitle());
    layout->addWidget(view);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, window.get(), &QDialog::reject);
    layout->addWidget(buttons);

    QSize wanted = layout->sizeHint();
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
