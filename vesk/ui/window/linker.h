// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#pragma once

// The one object that knows the window's pages: what an engine run reports (VeskReporter,
// called on the GUI thread) is forwarded to the page of its flow, looked up on every call.

#include "vesk/engine/run/reporter.h"
#include "vesk/ui/window/progress_coalescer.h"

#include <QObject>
#include <QString>

namespace vesk {

class MainWindow;
class TitleBar;
class SideBar;
class Installer;
class Uninstaller;
class Updater;

class VeskLinker : public QObject, public VeskReporter
{
    Q_OBJECT

public:
    explicit VeskLinker(MainWindow *mainwindow);

    MainWindow *mainwindow;

    TitleBar *titlebar() const;
    SideBar *sidebar() const;
    Installer *installer() const;
    Uninstaller *uninstaller() const;
    Updater *updater() const;

    // VeskReporter: each report goes to the page method of its flow; a report that a flow's
    // page has no place for is dropped (the update page has no overall bar, the uninstall page
    // only a status line and its finish button). Progress reaches each bar at most once a
    // frame, always with the engine's latest value; what is pending is shown before a bar is
    // cleared, a step is counted or the run ends.
    void status(EngineFlow flow, const QString &message) override;
    void statistics(EngineFlow flow, const QString &statistics) override;
    void task_progress_changed(EngineFlow flow) override;
    void total_progress_changed(EngineFlow flow) override;
    void step_completed(EngineFlow flow) override;
    void clear_task_bar(EngineFlow flow) override;
    void clear_total_bar(EngineFlow flow) override;
    void show_spinner(EngineFlow flow) override;
    void hide_spinner(EngineFlow flow) override;
    void run_finished(EngineFlow flow, const QString &message) override;
    void run_failed(EngineFlow flow, const QString &message) override;

public slots:
    void set_window_occupied_cursor();
    void set_window_arrow_cursor();
    void show_install_page();
    void enable_home_page();
    void disable_home_page();
    void set_install_status_message(const QString &message);
    void set_uninstall_status_message(const QString &message);
    void set_update_status_message(const QString &message);
    void set_update_statistics_status(const QString &stats);
    void update_install_task_progressbar();
    void set_install_statistics_status(const QString &stats);
    void update_install_total_progressbar();
    void update_update_progressbar();
    void clear_install_task_progressbar();
    void clear_install_total_progressbar();
    void clear_update_progressbar();
    void show_install_finish_page();
    void show_update_finish_page(const QString &success_message);
    void show_update_error_page(const QString &error_message);
    void show_update_page_spinner();
    void hide_update_page_spinner();
    void show_install_error_page(const QString &error_message);
    void increase_install_total_step_counter();
    void show_install_page_spinner();
    void hide_install_page_spinner();
    void show_finish_button_on_uninstall_page();

private:
    void show_progress(EngineFlow flow, VeskProgressCoalescer::Bar bar);

    VeskProgressCoalescer progress_updates;
};

} // namespace vesk
