// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/engine/run/runner.h"

#include <utility>

namespace vesk {

RunEvents &no_run_events()
{
    static RunEvents nobody;
    return nobody;
}

VeskEngineThread::VeskEngineThread(std::function<void()> body) : body_(std::move(body)) { }

void VeskEngineThread::run()
{
    body_();
}

// Lives on the run's thread for the length of the run. Each report the flow's pages have a
// place for is queued to the runner, on the GUI thread, in the order it is made; the reporter
// is looked up when it is delivered.
class VeskEngineRunner::Forwarder final : public RunEvents
{
public:
    explicit Forwarder(VeskEngineRunner &runner) : runner_(runner) { }

    void status(const QString &line) override
    {
        post(Report::status, [line](VeskReporter &to, EngineFlow flow) { to.status(flow, line); });
    }
    void statistics(const QString &line) override
    {
        post(Report::statistics,
             [line](VeskReporter &to, EngineFlow flow) { to.statistics(flow, line); });
    }
    void task_progress_changed() override
    {
        post(Report::task_progress,
             [](VeskReporter &to, EngineFlow flow) { to.task_progress_changed(flow); });
    }
    void total_progress_changed() override
    {
        post(Report::total_progress,
             [](VeskReporter &to, EngineFlow flow) { to.total_progress_changed(flow); });
    }
    void steps_announced(int steps) override
    {
        post(Report::steps,
             [steps](VeskReporter &to, EngineFlow flow) { to.steps_announced(flow, steps); });
    }
    void step_completed() override
    {
        post(Report::steps, [](VeskReporter &to, EngineFlow flow) { to.step_completed(flow); });
    }
    void clear_task_bar() override
    {
        post(Report::task_bar, [](VeskReporter &to, EngineFlow flow) { to.clear_task_bar(flow); });
    }
    void show_spinner() override
    {
        post(Report::spinner, [](VeskReporter &to, EngineFlow flow) { to.show_spinner(flow); });
    }
    void hide_spinner() override
    {
        post(Report::spinner, [](VeskReporter &to, EngineFlow flow) { to.hide_spinner(flow); });
    }

private:
    template<typename Call>
    void post(Report report, Call call)
    {
        if (!runner_.reports_.has(report))
            return;
        VeskEngineRunner *runner = &runner_;
        QMetaObject::invokeMethod(
            runner,
            [runner, call] {
                if (runner->reporter_)
                    call(*runner->reporter_, runner->flow_);
            },
            Qt::QueuedConnection);
    }

    VeskEngineRunner &runner_;
};

VeskEngineRunner::VeskEngineRunner(EngineFlow flow, Reports reports, RunControl &control,
                                   VeskReporter *reporter, QObject *parent)
    : QObject(parent), flow_(flow), reports_(reports), control_(control), reporter_(reporter)
{ }

VeskEngineRunner::~VeskEngineRunner()
{
    // The engine whose parts the run uses is going (the window closed mid-run): the run stops at
    // its next chunk or member and its thread ends before anything of the engine is destroyed.
    if (thread_) {
        control_.cancel();
        thread_->wait();
        delete thread_;
        thread_ = nullptr;
    }
}

bool VeskEngineRunner::start(Body body)
{
    if (thread_)
        return false;
    if (reporter_) {
        if (reports_.has(Report::task_bar))
            reporter_->clear_task_bar(flow_);
        if (reports_.has(Report::total_progress))
            reporter_->clear_total_bar(flow_);
    }
    // A cancelled earlier run must not stop this one at its first chunk.
    control_.renew();
    control_.set_paced(true);
    thread_ = new VeskEngineThread([this, body = std::move(body)] {
        Forwarder forwarder(*this);
        RunResult result;
        try {
            result = body(forwarder);
        } catch (...) {
            // Every flow guards its own steps; nothing may end the program from here.
            result = RunResult::failure(QStringLiteral("An unexpected error occurred."));
        }
        QThread *thread = QThread::currentThread();
        QMetaObject::invokeMethod(
            this, [this, thread, result] { end(thread, result); }, Qt::QueuedConnection);
    });
    thread_->start();
    return true;
}

bool VeskEngineRunner::dispose_of_thread()
{
    if (!thread_)
        return false;
    if (thread_->isRunning())
        thread_->quit();
    thread_->wait();
    thread_->deleteLater();
    thread_ = nullptr;
    control_.set_paced(false);
    return true;
}

void VeskEngineRunner::cancel()
{
    control_.cancel();
    dispose_of_thread();
}

void VeskEngineRunner::end(QThread *thread, const RunResult &result)
{
    // A run already disposed of (cancelled) reports nothing: its flow is being closed.
    if (thread != thread_ || !dispose_of_thread() || !reporter_)
        return;
    reporter_->run_ended(flow_, result);
}

} // namespace vesk
