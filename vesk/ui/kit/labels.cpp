// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/kit/labels.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/support/http_session.h"
#include "vesk/support/log_level.h"
#include "vesk/ui/kit/accessibility.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <cstdio>
#include <exception>

namespace vesk {

VeskLabel::VeskLabel(const QString &text, const QString &stylesheet, const QString &color,
                     QMargins margins)
    : HContainer(margins, 0), label(new VeskTextLabel(text))
{
    // update_color only rewrites an existing colour declaration, so color takes effect only when
    // the chosen style sheet already contains one.
    label->setStyleSheet(stylesheet.isEmpty() ? VeskStyles::LABEL_SIZE_0 : stylesheet);
    update_color(color.isEmpty() ? VeskColor::SHADE_3 : color);
    layout()->addWidget(label, 0);
}

void VeskLabel::setText(const QString &text)
{
    label->setText(text);
    // The announcement follows setText, so assistive technology gets the new text.
    announce_status_line(label);
}

void VeskLabel::update_color(const QString &hex_color)
{
    // Example: "font-size: 12px; color: #fff" splits in two, the second piece becomes "color:
    // #abc", and the join gives "font-size: 12px; color: #abc;".
    QStringList declarations = label->styleSheet().split(QLatin1Char(';'));
    for (QString &declaration : declarations) {
        // Only the start counts: "background-color" must stay as it is.
        if (declaration.trimmed().startsWith(QLatin1String("color")))
            declaration = QStringLiteral("color: ") + hex_color;
    }
    label->setStyleSheet(declarations.join(QStringLiteral("; ")) + QLatin1Char(';'));
}

void VeskLabel::clear()
{
    // Clearing is not announced.
    label->clear();
}

namespace {
// The untranslated source is kept so fetch_failed_text can translate it at each call under this
// same context; the context string here and in translate must match.
const char *const fetch_failed_source = QT_TRANSLATE_NOOP(
    "vesk::VeskMDTextViewer", "Unable to Fetch Data, Please check your internet connection.");
}

const QString VeskMDTextViewer::FETCH_FAILED_TEXT = QString::fromUtf8(fetch_failed_source);

QString VeskMDTextViewer::fetch_failed_text()
{
    return QCoreApplication::translate("vesk::VeskMDTextViewer", fetch_failed_source);
}

// The resting thickness is kept apart because the focus filter overwrites border_thickness_ and
// must restore it on FocusOut.
VeskMDTextViewer::VeskMDTextViewer(QMargins margins, int box_radius, const QString &box_color,
                                   std::optional<QString> box_border_color,
                                   std::optional<int> box_border_thickness)
    : VRoundedRectContainer(box_color, box_radius, margins, 0, std::move(box_border_color),
                            box_border_thickness)
    , text_viewer(new QTextEdit)
    , resting_border_thickness_(box_border_thickness)
{
    text_viewer->setReadOnly(true);
    // Read with the keyboard: arrows and Page Up/Down scroll, Tab leaves.
    text_viewer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_viewer->setTabChangesFocus(true);
    text_viewer->setStyleSheet(VeskStyles::MD_TEXT_VIEWER);
    text_viewer->installEventFilter(this);
    layout()->addWidget(text_viewer);
}

// The box's border is the viewer's focus mark: wider and in the text colour while it has the
// focus.
bool VeskMDTextViewer::eventFilter(QObject *watched, QEvent *event)
{
    // FocusIn gives the box a 2 px SHADE_3 border; FocusOut restores the resting colour and
    // thickness, so a resting nullopt thickness draws no border again. The event is then passed on
    // to the base class, so the filter never swallows it.
    if (watched == text_viewer
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        current_border_color_
            = focused ? std::optional<QString>(VeskColor::SHADE_3) : border_color_;
        border_thickness_ = focused ? std::optional<int>(2) : resting_border_thickness_;
        update();
    }
    return VRoundedRectContainer::eventFilter(watched, event);
}

void VeskMDTextViewer::update_box_color(const QString &hex_color)
{
    set_color(hex_color);
}

VeskMDTextViewer::~VeskMDTextViewer()
{
    // Stops and joins the fetch before any member is destroyed, so the thread never touches a dead
    // viewer.
    abandon_fetch();
}

void VeskMDTextViewer::set_connection(const QString &ca_bundle, const ProxySetting &proxy)
{
    // Fetches copy these when they start, so a change reaches only fetches started afterwards.
    ca_bundle_ = ca_bundle;
    proxy_ = proxy;
}

namespace {

struct FetchOutcome
{
    bool success = false;
    QString text; // the Markdown, or the failure's own text
};

// A response with an error status becomes a failure whose text is, for a 404, "404 error status
// for url: " followed by the URL; any exception from the session or the transfer becomes a failure
// carrying its message.
FetchOutcome fetch_markdown(const QString &url, const QString &ca_bundle, const ProxySetting &proxy,
                            const std::stop_token &stop)
{
    QString error;
    try {
        auto session = create_request_session(ca_bundle);
        RequestOptions options;
        options.connect_timeout = std::chrono::seconds(10);
        options.read_timeout = std::chrono::seconds(10);
        options.stop = stop;
        options.proxy = proxy;
        const HttpResponse response = session->get(url.toStdString(), options);
        if (!response.is_error_status())
            return {true, QString::fromStdString(response.body)};
        error = QStringLiteral("%1 error status for url: %2").arg(response.status).arg(url);
    } catch (const std::exception &exception) {
        error = QString::fromLocal8Bit(exception.what());
    }
    return {false, error};
}

// The first copy that arrives; the failures of the others, one a line, when none does.
FetchOutcome fetch_first_markdown(const QStringList &urls, const QString &ca_bundle,
                                  const ProxySetting &proxy, const std::stop_token &stop)
{
    // Example: with three URLs, a timeout on the first and a good answer from the second, the
    // second's body returns and the first error is dropped. A stop ends the loop with whatever the
    // current fetch gave; an empty list gives a failure with empty text.
    QStringList errors;
    for (const QString &url : urls) {
        FetchOutcome outcome = fetch_markdown(url, ca_bundle, proxy, stop);
        if (outcome.success || stop.stop_requested())
            return outcome;
        errors << outcome.text;
    }
    return {false, errors.join(QLatin1Char('\n'))};
}

} // namespace

void VeskMDTextViewer::load_md_url(const QString &url)
{
    load_md_urls({url});
}

void VeskMDTextViewer::load_md_urls(const QStringList &urls)
{
    // Example: fetch_number is 4 with a fetch running; abandon_fetch raises it to 5, the next line
    // to 6, and only a result tagged 6 is shown. The lambda captures ca_bundle and proxy by value
    // so the thread never reads members the GUI thread may change.
    abandon_fetch();
    loading = true;
    const std::uint64_t number = ++fetch_number;
    fetch_thread = std::jthread([this, urls, number, ca_bundle = ca_bundle_,
                                 proxy = proxy_](const std::stop_token &stop) {
        const FetchOutcome outcome = fetch_first_markdown(urls, ca_bundle, proxy, stop);
        // A stopped fetch posts nothing.
        if (stop.stop_requested())
            return;
        // Queued to the GUI thread. The viewer is alive here: its destructor joins this thread
        // before anything of it goes, and removes what is still queued for it.
        QMetaObject::invokeMethod(
            this,
            [this, number, outcome] { show_fetch_result(number, outcome.success, outcome.text); },
            Qt::QueuedConnection);
    });
}

void VeskMDTextViewer::abandon_fetch()
{
    // After show_fetch_result has joined the finished thread, nothing is left to stop.
    if (!fetch_thread.joinable())
        return;
    fetch_thread.request_stop();
    // Blocks the GUI thread until the transfer sees the stop token it was given in its options.
    fetch_thread.join();
    ++fetch_number; // a result it queued before it saw the stop is not shown
    loading = false;
}

void VeskMDTextViewer::show_fetch_result(std::uint64_t number, bool success, const QString &text)
{
    // Results of abandoned or superseded fetches are dropped without a signal.
    if (number != fetch_number)
        return;
    loading = false;
    if (fetch_thread.joinable())
        fetch_thread.join(); // it ended with the result it queued
    if (success) {
        text_viewer->setMarkdown(text);
    } else {
        // The failure's details go to stdout as a log line; the user sees only the fixed
        // translated text.
        const QString line = log_line(LogLevel::error, "Error loading MD file from URL: " + text);
        std::printf("%s\n", qUtf8Printable(line));
        std::fflush(stdout);
        text_viewer->setMarkdown(fetch_failed_text());
    }
    emit load_finished_signal(success);
}

void VeskMDTextViewer::setText(const QString &text)
{
    // Does not stop a running fetch: its result replaces this text when it arrives.
    text_viewer->setText(text);
}

VeskTextPanel::VeskTextPanel(const QString &color, int radius, QMargins margins,
                             std::optional<QString> border_color,
                             std::optional<int> border_thickness,
                             std::optional<QString> enter_color,
                             std::optional<QString> enter_border_color)
    : VRoundedRectContainer(color, radius, margins, 0, std::move(border_color), border_thickness,
                            std::move(enter_color), std::move(enter_border_color))
    , text_panel(new VeskTextLabel)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The word-wrapped, centred label is a VeskTextLabel so it can be marked as a status line.
    text_panel->setStyleSheet(VeskStyles::TEXTPANEL);
    text_panel->setWordWrap(true);
    text_panel->setAlignment(Qt::AlignCenter);
    layout()->addWidget(text_panel);
}

void VeskTextPanel::setText(const QString &text)
{
    text_panel->setText(text);
    // As in VeskLabel::setText, the announcement comes after the new text is set.
    announce_status_line(text_panel);
}

void VeskTextPanel::clear()
{
    // Clearing is not announced.
    text_panel->clear();
}

} // namespace vesk
