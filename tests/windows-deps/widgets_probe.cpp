// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

// A static Qt Widgets program with the windows platform plugin linked in: it opens a window
// titled "windows-deps widgets probe" with a Markdown text, prints what it runs on (platform
// plugin, style, Markdown heading, accessibility) and quits after the given milliseconds.

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtPlugin>

#include <cstdio>

Q_IMPORT_PLUGIN(QWindowsIntegrationPlugin)

static_assert(QT_CONFIG(accessibility), "UI Automation comes from Qt's accessibility support");
static_assert(QT_CONFIG(textmarkdownreader), "QTextEdit renders Markdown");

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int quit_after_ms = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 0;

    QWidget window;
    window.setWindowTitle(QStringLiteral("windows-deps widgets probe"));
    auto *layout = new QVBoxLayout(&window);
    auto *text = new QTextEdit;
    text->setMarkdown(QStringLiteral("# Static Qt\n\nDrawn by **Windows** through the *windows* "
                                     "platform plugin.\n\n- Core, Gui, Widgets\n- Markdown"));
    layout->addWidget(text);
    layout->addWidget(new QLabel(QStringLiteral("style: %1").arg(application.style()->name())));
    window.resize(480, 320);
    window.show();

    const QTextBlock first = text->document()->firstBlock();
    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("style: %s\n", qPrintable(application.style()->name()));
    std::printf("markdown heading: %d \"%s\"\n", first.blockFormat().headingLevel(),
                qPrintable(first.text()));
    std::printf("accessible window: %s\n",
                QAccessible::queryAccessibleInterface(&window) ? "yes" : "no");
    std::fflush(stdout);

    if (quit_after_ms > 0)
        QTimer::singleShot(quit_after_ms, &application, &QApplication::quit);
    return application.exec();
}
