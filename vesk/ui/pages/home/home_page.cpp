// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/ui/pages/home/home_page.h"

#include "vesk/config/config.h"
#include "vesk/config/styles.h"
#include "vesk/engine/flows/updater.h"
#include "vesk/ui/kit/accessibility.h"
#include "vesk/ui/pages/page_parts.h"

#include <QShowEvent>

namespace vesk::pages {

namespace {

VRoundedRectContainer *make_card()
{
    // Each card is a new container built from the same arguments, so the three cards look alike.
    return new VRoundedRectContainer(VeskColor::SHADE_0, VeskSizes::BORDER_RADIUS_1, page_margins(),
                                     VeskSizes::PADDING_2, VeskColor::SHADE_2, 1);
}

Icon *make_icon(const QString &path)
{
    // Every card icon is drawn in SHADE_2 at a fixed 60 by 60.
    auto *icon = new Icon(path, VeskColor::SHADE_2);
    icon->setFixedSize(60, 60);
    return icon;
}

// The card is a group named like its button; its picture only repeats the button's word, so it
// carries the same name, and the button says what the flow does.
void fill_card(VRoundedRectContainer *card, Icon *icon, ActionButton *button,
               const QString &description)
{
    // The names are read from the button's text, so each button must be created with its final
    // text before fill_card is called.
    card->setAccessibleName(button->text());
    icon->setAccessibleName(button->text());
    button->setAccessibleDescription(description);
    card->layout()->addWidget(icon, 0, Qt::AlignCenter);
    // The icon has stretch 0 and the button stretch 1, so the button takes the card's spare
    // height.
    card->layout()->addWidget(button, 1);
}

} // namespace

HomePage::HomePage(std::shared_ptr<const Configuration> shared_configuration)
    : HContainer(page_margins(), VeskSizes::PADDING_2)
    , configuration_(std::move(shared_configuration))
{
    const Configuration &configuration = *configuration_;
    install_card_ = make_card();
    install_icon_ = make_icon(configuration.icons.install);
    install_button_ = new ActionButton(tr("Install"), VeskStyles::ACTION_BUTTON);
    update_card_ = make_card();
    update_icon_ = make_icon(configuration.icons.update);
    update_button_ = new ActionButton(tr("Update"), VeskStyles::ACTION_BUTTON);
    uninstall_card_ = make_card();
    uninstall_icon_ = make_icon(configuration.icons.trash);
    uninstall_button_ = new ActionButton(tr("Uninstall"), VeskStyles::ACTION_BUTTON);

    fill_card(install_card_, install_icon_, install_button_,
              tr("Install %1 on this computer.").arg(VeskText::APP_NAME));
    fill_card(update_card_, update_icon_, update_button_,
              tr("Bring the installed %1 up to date.").arg(VeskText::APP_NAME));
    fill_card(uninstall_card_, uninstall_icon_, uninstall_button_,
              tr("Remove %1 from this computer.").arg(VeskText::APP_NAME));
    set_object_names({{install_card_, "install_card"},
                      {install_icon_, "install_icon"},
                      {install_button_, "install_button"},
                      {update_card_, "update_card"},
                      {update_button_, "update_button"},
                      {uninstall_card_, "uninstall_card"},
                      {uninstall_button_, "uninstall_button"}});
    // This text stays until run_ended replaces it with the check's result or a failure line.
    health_label_ = new VeskLabel(tr("Checking the installation..."));
    health_label_->label->setWordWrap(true);
    health_label_->label->setAlignment(Qt::AlignCenter);
    mark_status_line(health_label_->label);
    health_label_->setObjectName(QStringLiteral("health_label"));
    // The health line sits in the update card, under its button.
    update_card_->layout()->addWidget(health_label_, 0);
    for (auto *card : {install_card_, update_card_, uninstall_card_})
        layout()->addWidget(card, 1, Qt::AlignVCenter);

    // The page does not change anything itself; it only emits the chosen flow.
    connect(install_button_, &QPushButton::clicked, this,
            [this] { emit flow_chosen(WindowFlow::install); });
    connect(update_button_, &QPushButton::clicked, this,
            [this] { emit flow_chosen(WindowFlow::update); });
    connect(uninstall_button_, &QPushButton::clicked, this,
            [this] { emit flow_chosen(WindowFlow::uninstall); });
    // The Tab order follows the cards from left to right.
    setTabOrder(install_button_, update_button_);
    setTabOrder(update_button_, uninstall_button_);
}

HomePage::~HomePage()
{
    // The check's thread ends (cancelled) before the page that it reports to goes.
    checker_.reset();
}

void HomePage::showEvent(QShowEvent *event)
{
    HContainer::showEvent(event);
    // Each show moves the focus to Install and asks for a check, but check_installation runs only
    // one check.
    focus_first_available({install_button_});
    check_installation();
}

void HomePage::check_installation()
{
    // checker_ is kept after the first check and is reset only in the destructor. Later shows
    // therefore do not check again, and the label keeps the first result.
    if (checker_)
        return;
    // The page passes itself as the reporter. The shared configuration is passed on, so the
    // Updater holds it through its shared_ptr.
    checker_ = std::make_unique<Updater>(configuration_, static_cast<VeskReporter *>(this));
    checker_->start_check_worker();
}

void HomePage::run_ended(EngineFlow, const RunResult &result)
{
    // On failure the label gets a fixed line and is announced, and the health data is not read.
    if (!result.succeeded()) {
        // Nothing the check expects went wrong; its line is on standard output.
        health_label_->setText(tr("The installation could not be checked."));
        announce_status_line(health_label_->label);
        return;
    }
    // The health data is read only after a successful run.
    show_health(checker_->health());
}

QString HomePage::health_text(const InstallationHealth &health)
{
    using State = InstallationHealth::State;
    switch (health.state) {
    case State::whole_and_current:
        // When no installed version is known, value_or leaves the version placeholder empty.
        return tr("%1 %2 is whole and up to date.")
            .arg(VeskText::APP_NAME, health.installed.application.value_or(QString()));
    case State::update_offered:
        // Example: installed 1.2 and offered 1.3 reads "An update to 1.3 is offered." When the two
        // are equal, or both unknown, it reads "new components" instead of a version.
        return tr("An update to %1 is offered.")
            .arg(health.offered.application.value_or(QString())
                         != health.installed.application.value_or(QString())
                     ? health.offered.application.value_or(QString())
                     : tr("new components"));
    case State::damaged:
        // %n picks the plural form from the count of damaged entries. For example, 3 reads "3
        // installed files damaged or missing." once the plural forms are translated.
        return tr("%n installed file(s) damaged or missing.", "",
                  static_cast<int>(health.damaged.size()));
    case State::server_unreachable:
        return tr("The server cannot be reached: the installation was not checked for "
                  "updates.");
    case State::not_installed:
        // not_installed breaks out to the return below. That return also covers any state value
        // that no case matches.
        break;
    }
    return tr("%1 is not installed.").arg(VeskText::APP_NAME);
}

void HomePage::show_health(const InstallationHealth &health)
{
    // The text is set first so that the announcement reads out the new line.
    health_label_->setText(health_text(health));
    announce_status_line(health_label_->label);
}

} // namespace vesk::pages
