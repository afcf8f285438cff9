// SPDX-FileCopyrightText: 2026 Quorvantis
// SPDX-License-Identifier: LicenseRef-Quorvantis-Proprietary
#include "vesk/config/styles.h"

#include "vesk/config/config.h"

namespace vesk {

namespace {

// Plain decimal for integer constants such as weights and pixel sizes; the double overload below
// is picked whenever a constant is floating-point.
QString number(int value)
{
    return QString::number(value);
}

// Shortest decimal form, so 0.8 stays "0.8".
QString number(double value)
{
    // Fifteen significant digits in 'g' form also drop trailing zeros, so 2.0 gives "2", and they
    // stay short of the binary noise that seventeen digits would show for 0.8
    // ("0.80000000000000004").
    return QString::number(value, 'g', 15);
}

// For example px(6) gives "6px".
QString px(int value)
{
    return number(value) + QStringLiteral("px");
}

// The unit comes from VeskFont::UNIT, so every font size in these sheets changes unit together.
QString font_size(int size)
{
    return number(size) + VeskFont::UNIT;
}

// Yields one line "font-size: …; background-color: transparent; color: …; font-weight: …;", with
// the colour always third and a ";" after each declaration, so a split at ";" gives the four
// declarations and an empty last piece.
QString label_style(int size, int weight)
{
    return QStringLiteral("font-size: ") + font_size(size)
        + QStringLiteral("; background-color: transparent; color: ") + VeskColor::SHADE_0
        + QStringLiteral("; font-weight: ") + number(weight) + QStringLiteral(";");
}

// Both buttons keep a 2-px border at all times, transparent at rest, so that the focus mark
// (a border in a colour at least 3:1 against the face and the page) does not move the label.
QString action_button()
{
    // The multi-argument arg fills %1 to %7 in one pass, replacing every occurrence, so %4 is the
    // text colour in all states and also the focus border, and %6 is both the hover face and the
    // pressed border; text already substituted is never scanned again for further markers.
    return QStringLiteral("QPushButton {\n"
                          "    font-size: %1;\n"
                          "    font-weight: %2;\n"
                          "    padding: 0.75em;\n"
                          "    background-color: %3;\n"
                          "    color: %4;\n"
                          "    border-radius: %5;\n"
                          "    border: 2px solid transparent;\n"
                          "}\n"
                          "QPushButton:hover {\n"
                          "    background-color: %6;\n"
                          "    color: %4;\n"
                          "}\n"
                          "QPushButton:focus {\n"
                          "    border: 2px solid %4;\n"
                          "}\n"
                          "QPushButton:pressed {\n"
                          "    background-color: %7;\n"
                          "    color: %4;\n"
                          "    border-radius: %5;\n"
                          "    border: 2px solid %6;\n"
                          "}\n")
        .arg(font_size(VeskFont::LABEL_SIZE_0), number(VeskFont::REGULAR), VeskColor::SHADE_1,
             VeskColor::SHADE_3, px(VeskSizes::BORDER_RADIUS_0), VeskColor::SHADE_2,
             VeskColor::SHADE_0);
}

// White on the lighter blues of hover and press would fall below 4.5:1; the dark window colour
// reads on them.
QString action_button_blue()
{
    // Nine arguments: WHITE (%5) is the text at rest and the focus border, while SHADE_0 (%9) is
    // the text on hover and press. Padding here is LABEL_SPACING_2 with its own unit rather than
    // the fixed 0.75em of action_button.
    return QStringLiteral("QPushButton {\n"
                          "    font-size: %1;\n"
                          "    font-weight: %2;\n"
                          "    padding: %3;\n"
                          "    background-color: %4;\n"
                          "    color: %5;\n"
                          "    border-radius: %6;\n"
                          "    border: 2px solid transparent;\n"
                          "}\n"
                          "QPushButton:hover {\n"
                          "    background-color: %7;\n"
                          "    color: %9;\n"
                          "}\n"
                          "QPushButton:focus {\n"
                          "    border: 2px solid %5;\n"
                          "}\n"
                          "QPushButton:pressed {\n"
                          "    background-color: %8;\n"
                          "    color: %9;\n"
                          "}\n")
        .arg(font_size(VeskFont::LABEL_SIZE_0), number(VeskFont::SEMIBOLD),
             number(VeskFont::LABEL_SPACING_2) + VeskFont::LABEL_SPACING_UNIT, VeskColor::BLUE_1,
             VeskColor::WHITE, px(VeskSizes::BORDER_RADIUS_0), VeskColor::BLUE_2, VeskColor::BLUE_3,
             VeskColor::SHADE_0);
}

// Text on no background of its own, in the same size and weight as the text viewer and with
// PADDING_1 pixels around it.
QString textpanel()
{
    return QStringLiteral("QLabel {\n"
                          "    color: %1;\n"
                          "    background-color: transparent;\n"
                          "    font-size: %2;\n"
                          "    font-weight: %3;\n"
                          "    padding: %4;\n"
                          "}\n")
        .arg(VeskColor::SHADE_3, font_size(VeskFont::LABEL_SIZE_0), number(VeskFont::SEMIBOLD),
             px(VeskSizes::PADDING_1));
}

// The orientation is substituted into every selector, so one call styles only "vertical" or only
// "horizontal" scroll bars and the two calls below give separate rule sets.
QString scroll_bar(const QString &orientation)
{
    QString rules
        = QStringLiteral("QScrollBar:%1 {\n"
                         "    width: %2;\n"
                         "    background: transparent;\n"
                         "}\n"
                         "QScrollBar::handle:%1 {\n"
                         "    background: %3;\n"
                         "    border-radius: %4;\n"
                         "}\n"
                         "QScrollBar::handle:%1:hover {\n"
                         "    background: %5;\n"
                         "}\n"
                         "QScrollBar::handle:%1:pressed {\n"
                         "    background: %6;\n"
                         "}\n")
              .arg(orientation, px(VeskSizes::ELEMENT_THICKNESS_1), VeskColor::SHADE_1,
                   px(VeskSizes::BORDER_RADIUS_0), VeskColor::SHADE_2, VeskColor::SHADE_3);
    // No arrow buttons and no page areas: the track is transparent apart from the handle.
    for (const char *part : {"add-page", "sub-page", "add-line", "sub-line"}) {
        // For "vertical" the first rule is "QScrollBar::add-page:vertical"; each of the four
        // sub-controls gets zero width and no background.
        rules += QStringLiteral("QScrollBar::%1:%2 {\n"
                                "    width: 0px;\n"
                                "    background: none;\n"
                                "}\n")
                     .arg(QLatin1String(part), orientation);
    }
    // Returns the handle rules followed by the four sub-control rules.
    return rules;
}

// The scroll bar rules are appended to the QTextEdit rule so the viewer's own scroll bars take the
// thin style from the same sheet; the focus rule suppresses the outline drawn on focus.
QString md_text_viewer()
{
    return QStringLiteral("QTextEdit {\n"
                          "    background-color: transparent;\n"
                          "    color: %1;\n"
                          "    padding: %2;\n"
                          "    text-align: left;\n"
                          "    border: none;\n"
                          "    font-size: %3;\n"
                          "    font-weight: %4;\n"
                          "}\n"
                          "QTextEdit:focus {\n"
                          "    outline: none;\n"
                          "}\n")
               .arg(VeskColor::SHADE_3, px(VeskSizes::PADDING_1), font_size(VeskFont::LABEL_SIZE_0),
                    number(VeskFont::SEMIBOLD))
        + scroll_bar(QStringLiteral("vertical")) + scroll_bar(QStringLiteral("horizontal"));
}

// Uses the same scroll bar rules as md_text_viewer, so both scrolling surfaces look alike.
QString page_viewport()
{
    return QStringLiteral("QScrollArea {\n"
                          "    background-color: transparent;\n"
                          "    border: none;\n"
                          "}\n")
        + scroll_bar(QStringLiteral("vertical")) + scroll_bar(QStringLiteral("horizontal"));
}

} // namespace

// Defined after the constants of config.h in this unit, so those are initialised first.
const QString VeskStyles::MAINWINDOW
    = QStringLiteral("background-color: ") + VeskColor::SHADE_0 + QStringLiteral(";");
// Sizes 0 and 1 are semibold; sizes 2 and 3, below, are bold.
const QString VeskStyles::LABEL_SIZE_0 = label_style(VeskFont::LABEL_SIZE_0, VeskFont::SEMIBOLD);
const QString VeskStyles::LABEL_SIZE_1 = label_style(VeskFont::LABEL_SIZE_1, VeskFont::SEMIBOLD);
const QString VeskStyles::LABEL_SIZE_2 = label_style(VeskFont::LABEL_SIZE_2, VeskFont::BOLD);
const QString VeskStyles::LABEL_SIZE_3 = label_style(VeskFont::LABEL_SIZE_3, VeskFont::BOLD);
// The button, panel and viewer sheets are built by the helpers above from config constants, so
// they depend on the same initialisation order as MAINWINDOW.
const QString VeskStyles::ACTION_BUTTON = action_button();
const QString VeskStyles::ACTION_BUTTON_BLUE = action_button_blue();
const QString VeskStyles::TEXTPANEL = textpanel();
const QString VeskStyles::MD_TEXT_VIEWER = md_text_viewer();
const QString VeskStyles::PAGE_VIEWPORT = page_viewport();

} // namespace vesk
