// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary

// qilm: the stand-in for the Pictoriva application that demo releases deliver. It only opens a
// window that names itself and its version, so that Launch on the installer's finish page
// visibly starts what was installed, and which version that is.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

#ifndef QILM_VERSION
#error "QILM_VERSION must name the product version this build shows"
#endif

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString title = QStringLiteral("Pictoriva %1").arg(QStringLiteral(QILM_VERSION));
    QApplication::setApplicationName(QStringLiteral("Pictoriva"));
    QApplication::setApplicationVersion(QStringLiteral(QILM_VERSION));

    // The installed icon, where the application archive puts it beside the executable.
    const QString icon_path = QDir(QApplication::applicationDirPath())
                                  .filePath(QStringLiteral("vesk/assets/ui/icons/qilm.png"));
    if (QFile::exists(icon_path))
        QApplication::setWindowIcon(QIcon(icon_path));

    QWidget window;
    window.setObjectName(QStringLiteral("qilm_window"));
    window.setWindowTitle(title);
    window.setStyleSheet(QStringLiteral("QWidget#qilm_window { background: #1F1926; }"
                                        "QLabel { color: #B9A1D6; }"));
    auto *layout = new QVBoxLayout(&window);
    auto *name = new QLabel(title);
    name->setObjectName(QStringLiteral("title_label"));
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("font-size: 40px; font-weight: bold;"));
    auto *note = new QLabel(QStringLiteral("Demo product installed by the Pictoriva installer\n"
                                           "Running from %1")
                                .arg(QDir::toNativeSeparators(QApplication::applicationDirPath())));
    note->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(name);
    layout->addWidget(note);
    layout->addStretch(1);
    window.resize(640, 360);
    window.show();

    // One line for whoever started it (the demo and the end-to-end test read it).
    std::printf("qilm: %s started from %s\n", qPrintable(title),
                qPrintable(QApplication::applicationDirPath()));
    std::fflush(stdout);
    return app.exec();
}
