/*
 * Lays out the About box at fixed positions and turns one of its labels into a link. The texts
 * come partly from the product constants and partly from literals here, and makeLabel() gives each
 * text label its geometry, style and accessible name. The link is a plain QLabel, so the dialog
 * installs itself as its event filter; eventFilter() sends a left click or an activating key to
 * onWebLinkClicked(), which opens the address through prompts().
 */
#include "ui/dialogs/about_dialog.hpp"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "ui/dialogs/dialog_frame.hpp"
#include "ui/logo.hpp"
#include "ui/product_info.hpp"
#include "ui/prompts.hpp"

namespace lks {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry,
                  const QString& style) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    l->setStyleSheet(style);
    // A line break in the text becomes a space in the accessible name, so a two-line label is read
    // as one phrase. replace() changes its string in place, hence the copy.
    l->setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return l;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    frameDialog(this, "Form2", QStringLiteral("О программе"), 579, 259);
    // The default for labels in the dialog; a colour in a label's own style sheet takes precedence
    // over it.
    setStyleSheet(QStringLiteral("QLabel { color: green; }"));

    logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setGeometry(8, 8, 80, 58);
    // The image is asked for in the label's own size, 80 by 58, so it fills the label without
    // scaling or clipping.
    logo->setPixmap(QPixmap::fromImage(logoImage(QSize(80, 58))));
    logo->setAccessibleName(QStringLiteral("Логотип"));

    const QString name = QStringLiteral("\"%1\"").arg(QString::fromUtf8(product::kProductName));
    productLabel = makeLabel(this, "Label1", name + QLatin1Char('\n') + QString::fromUtf8(product::kVersionLine),
                       QRect(96, 4, 475, 70),
                       QStringLiteral("color: green; font-weight: bold; font-size: 24px;"));
    productLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    purposeLabel = makeLabel(this, "Label3",
                       QStringLiteral("Программа для расчета наземных радиоканалов и зон покрытия\n"
                                      "в диапазоне от 30 МГц до 50 ГГц."),
                       QRect(8, 78, 563, 40), QStringLiteral("color: blue; font-weight: bold; font-size: 13px;"));
    purposeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    noticeLabel = makeLabel(this, "Label4", QString::fromUtf8(product::kNoticeLine), QRect(8, 120, 563, 20),
                       QStringLiteral("color: green; font-weight: bold; font-size: 11px;"));
    noticeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    noticeLabel->setWordWrap(true);

    recommendationsLabel = makeLabel(this, "Label6",
                       QStringLiteral("На основе Рекомендаций МСЭ-R:\n"
                                      "P.2001-5 (08/2023) - подмодель нормального распространения."),
                       QRect(8, 146, 563, 56), QStringLiteral("color: black; font-weight: bold; font-size: 14px;"));
    recommendationsLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    recommendationsLabel->setWordWrap(true);

    webLink = makeLabel(this, "Label2", QString::fromUtf8(product::kMakerUrl), QRect(8, 228, 280, 22),
                       QStringLiteral("color: blue; font-weight: bold; font-style: italic;"));
    webLink->setCursor(Qt::PointingHandCursor);
    webLink->setToolTip(QStringLiteral("Открыть сайт в браузере"));
    // A QLabel takes no focus by default. Without this policy Tab would pass it by and the key
    // presses handled in eventFilter() would not arrive.
    webLink->setFocusPolicy(Qt::StrongFocus);
    webLink->installEventFilter(this);

    supportLabel = makeLabel(this, "Label5",
                       QStringLiteral("Техподдержка: ") + QString::fromUtf8(product::kSupportEmail),
                       QRect(290, 228, 281, 22), QStringLiteral("color: green;"));
    supportLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Lets the address be selected with the mouse and copied.
    supportLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void AboutDialog::onWebLinkClicked() { prompts().openUrl(QUrl(QString::fromUtf8(product::kMakerUrl))); }

// Returning true ends the handling of a click or key that opened the link; other events, and those
// of other objects, go on to QDialog.
bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == webLink) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            onWebLinkClicked();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Key_Return is the main Enter key and Key_Enter the one on the keypad, so both are
            // tested.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                onWebLinkClicked();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lks
