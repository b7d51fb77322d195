#include "ui/dialogs/about_dialog.hpp"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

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
    l->setAccessibleName(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return l;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("О программе"));
    setAccessibleName(windowTitle());
    setModal(true);
    setFixedSize(579, 259);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setStyleSheet(QStringLiteral("QLabel { color: green; }"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 80, 58);
    Image1->setPixmap(QPixmap::fromImage(logoImage(QSize(80, 58))));
    Image1->setAccessibleName(QStringLiteral("Логотип"));

    const QString name = QStringLiteral("\"%1\"").arg(QString::fromUtf8(product::kProductName));
    Label1 = makeLabel(this, "Label1", name + QLatin1Char('\n') + QString::fromUtf8(product::kVersionLine),
                       QRect(96, 4, 475, 70),
                       QStringLiteral("color: green; font-weight: bold; font-size: 24px;"));
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    Label3 = makeLabel(this, "Label3",
                       QStringLiteral("Программа для расчета наземных радиоканалов и зон покрытия\n"
                                      "в диапазоне от 30 МГц до 50 ГГц."),
                       QRect(8, 78, 563, 40), QStringLiteral("color: blue; font-weight: bold; font-size: 13px;"));
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    Label4 = makeLabel(this, "Label4", QString::fromUtf8(product::kNoticeLine), QRect(8, 120, 563, 20),
                       QStringLiteral("color: green; font-weight: bold; font-size: 11px;"));
    Label4->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label4->setWordWrap(true);

    Label6 = makeLabel(this, "Label6",
                       QStringLiteral("На основе Рекомендаций МСЭ-R:\n"
                                      "P.2001-5 (08/2023) - подмодель нормального распространения."),
                       QRect(8, 146, 563, 56), QStringLiteral("color: black; font-weight: bold; font-size: 14px;"));
    Label6->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    Label6->setWordWrap(true);

    Label2 = makeLabel(this, "Label2", QString::fromUtf8(product::kMakerUrl), QRect(8, 228, 280, 22),
                       QStringLiteral("color: blue; font-weight: bold; font-style: italic;"));
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setToolTip(QStringLiteral("Открыть сайт в браузере"));
    Label2->setFocusPolicy(Qt::StrongFocus);
    Label2->installEventFilter(this);

    Label5 = makeLabel(this, "Label5",
                       QStringLiteral("Техподдержка: ") + QString::fromUtf8(product::kSupportEmail),
                       QRect(290, 228, 281, 22), QStringLiteral("color: green;"));
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void AboutDialog::Label2Click() { prompts().openUrl(QUrl(QString::fromUtf8(product::kMakerUrl))); }

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label2) {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Label2Click();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                Label2Click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace lks
