// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/install/license_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/ui/kit/accessibility.h"
#include "vesk/ui/pages/exit.h"
#include "vesk/ui/pages/page_parts.h"

#include <QTimer>

namespace vesk::pages::install {

// The English source of the text fetching_text translates; the two strings must stay the same for
// the translation to be found.
const QString LicensePage::FETCHING_TEXT = QStringLiteral("Fetching License Agreement...");

QString LicensePage::fetching_text()
{
    return tr("Fetching License Agreement...");
}

// The page keeps its own copy of the URL list; from the rest of configuration it takes only the
// connection settings, the icons and what the widgets are built with.
LicensePage::LicensePage(const Configuration &configuration)
    : VContainer(page_margins(), VeskSizes::PADDING_2)
    , license_urls_(configuration.server.license_file_urls)
{
    title_label_
        = new VeskLabel(tr("License Agreement"), VeskStyles::LABEL_SIZE_2, VeskColor::SHADE_3);
    text_viewer_ = new VeskMDTextViewer(QMargins(), VeskSizes::BORDER_RADIUS_1, VeskColor::SHADE_0,
                                        VeskColor::SHADE_2, 1);
    // The viewer is announced by the page title.
    text_viewer_->text_viewer->setAccessibleName(title_label_->text());
    text_viewer_->set_connection(configuration.server.ca_bundle, configuration.server.proxy);
    accept_button_ = new ActionButton(tr("Accept"), VeskStyles::ACTION_BUTTON_BLUE);
    accept_button_->setAccessibleDescription(tr("Accept the license agreement and go on."));
    accept_button_->set_icon(configuration.icons.apply, VeskColor::WHITE);
    // Accept and Decline start hidden; only Cancel is offered until a fetch has succeeded.
    accept_button_->hide();
    decline_button_ = new ActionButton(tr("Decline"), VeskStyles::ACTION_BUTTON);
    decline_button_->setAccessibleDescription(tr("Decline the license agreement and close."));
    decline_button_->set_icon(configuration.icons.cancel, VeskColor::SHADE_3);
    decline_button_->hide();
    cancel_button_ = new ActionButton(tr("Cancel"), VeskStyles::ACTION_BUTTON);
    cancel_button_->set_icon(configuration.icons.cancel, VeskColor::SHADE_3);
    set_object_names({{text_viewer_, "text_viewer"},
                      {accept_button_, "accept_button"},
                      {decline_button_, "decline_button"},
                      {cancel_button_, "cancel_button"}});
    button_container_ = new HContainer(QMargins(), VeskSizes::PADDING_0);
    button_container_->layout()->addWidget(decline_button_, 0);
    button_container_->layout()->addWidget(accept_button_, 0);
    // All three buttons share one row; show_buttons decides which of them are visible.
    button_container_->layout()->addWidget(cancel_button_, 0);

    layout()->addWidget(title_label_, 0, Qt::AlignCenter);
    layout()->addWidget(text_viewer_, 1);
    layout()->addWidget(button_container_, 0, Qt::AlignCenter);

    connect(accept_button_, &QPushButton::clicked, this, &LicensePage::accept_button_clicked);
    connect(decline_button_, &QPushButton::clicked, this, &LicensePage::decline_button_clicked);
    connect(cancel_button_, &QPushButton::clicked, this, [] { exit_application(); });
    // The end of each fetch, with its outcome, arrives at license_fetched.
    connect(text_viewer_, &VeskMDTextViewer::load_finished_signal, this,
            &LicensePage::license_fetched);
    // Reading order: the text, then the buttons as they stand, left to right.
    setTabOrder(text_viewer_->text_viewer, decline_button_);
    setTabOrder(decline_button_, accept_button_);
    setTabOrder(accept_button_, cancel_button_);
    // Escape reaches Cancel, or Decline when Cancel is hidden; both end the application.
    set_escape_buttons(this, {cancel_button_, decline_button_});
}

void LicensePage::showEvent(QShowEvent *event)
{
    VContainer::showEvent(event);
    // The placeholder replaces whatever was shown, on every showing, before the new fetch.
    text_viewer_->setText(fetching_text());
    // Cancel while it is visible; the text viewer once the buttons have switched.
    focus_first_available({cancel_button_, text_viewer_->text_viewer});
    // One fetch per showing, even when the page is shown again before the timer fires or while
    // the fetch runs (the window restored from the task bar).
    if (fetch_scheduled || text_viewer_->is_loading())
        return;
    fetch_scheduled = true;
    // The short delay hands the fetch to the event loop, so the showing completes before
    // load_license runs.
    QTimer::singleShot(10, this, [this] {
        // Cleared before the fetch starts, so a later showing can schedule a new one.
        fetch_scheduled = false;
        load_license();
    });
}

void LicensePage::load_license()
{
    // The window keeps answering while the fetch runs; until it ends only Cancel is offered.
    show_buttons(false);
    text_viewer_->load_md_urls(license_urls_);
}

void LicensePage::license_fetched(bool loaded)
{
    // The buttons switch before the signal goes out, so its receivers see the page in its final
    // state.
    show_buttons(loaded);
    // The text to read once it is there; Cancel, the only way on, when it is not.
    if (isVisible())
        focus_first_available({loaded ? static_cast<QWidget *>(text_viewer_->text_viewer)
                                      : static_cast<QWidget *>(cancel_button_)});
    // Emitted for success and failure alike.
    emit license_loaded_signal(loaded);
}

void LicensePage::show_buttons(bool license_shown)
{
    // Exactly one set is visible: Accept and Decline after a successful fetch, Cancel alone
    // otherwise.
    accept_button_->setVisible(license_shown);
    decline_button_->setVisible(license_shown);
    cancel_button_->setVisible(!license_shown);
}

void LicensePage::accept_button_clicked()
{
    emit accepted();
}

void LicensePage::decline_button_clicked()
{
    // Declining ends the application just as Cancel does; no signal is emitted.
    exit_application();
}

} // namespace vesk::pages::install
