// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// Start-up of the installer application: configuration, Qt attributes, the application object
// with its icon and font, the main window and the event loop.

#include <QApplication>
#include <QString>

#include <memory>

namespace vesk {

class MainWindow;
struct Configuration;
struct ConfigurationInputs;

class VeskApplication : public QApplication
{
public:
    // configuration: the window's and its engines'. Throws std::runtime_error when the font
    // cannot be registered.
    VeskApplication(int &argc, char **argv, std::shared_ptr<const Configuration> configuration);
    ~VeskApplication() override;

    // "custom" registers the payload's font; any other name is used as a family name.
    void set_custom_font(const QString &font_name = QStringLiteral("Helvetica"));

    // Shows the main window and runs the event loop; returns the loop's result.
    int run();

    std::unique_ptr<MainWindow> main_window;

private:
    QString font_file_;
};

// Loads the configuration from the host and runs the application; returns the exit status
// (1 for an unsupported OS or a failed start-up, with the reason on standard error).
int run(int &argc, char **argv);
// The same with given configuration inputs.
int run(int &argc, char **argv, const ConfigurationInputs &inputs);

} // namespace vesk
