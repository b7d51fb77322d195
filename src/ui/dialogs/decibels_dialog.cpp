#include "ui/dialogs/decibels_dialog.hpp"

#include <QLabel>
#include <QLineEdit>
#include <charconv>
#include <cmath>

#include "common/numbers.hpp"
#include "ui/field_exit.hpp"

namespace lks {

namespace {

std::string scientific(double v, int digits) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
    std::string s(buf, r.ptr);
    if (auto e = s.find('e'); e != std::string::npos) s[e] = 'E';  // exponent has two digits at least
    return s;
}

double parse(const QLineEdit* e) { return parseLenient(e->text().toStdString()); }

// Voltage across 50 ohms, µV, of a power in dBW: 10^6·√(50·W).
double microvoltsOfDbw(double dbw) { return std::pow(10.0, dbw / 20.0 + 7.0) / std::sqrt(2.0); }

QString txt(const std::string& s) { return QString::fromStdString(s); }
QString sci(double v) { return txt(formatSci4(v)); }
QString db0(double v) { return txt(formatFixedPrecision(v, 6, 0)); }
QString uv(double v, int decimals) { return txt(formatFixedPrecision(v, 8, decimals)); }

}  // namespace

std::string formatFixedPrecision(double v, int precision, int decimals) {
    if (!std::isfinite(v)) return formatGeneral(v);
    const double rounded = std::strtod(scientific(v, precision).c_str(), nullptr);
    if (std::fabs(rounded) >= std::pow(10.0, precision)) return scientific(v, precision);
    return formatFixed(rounded, decimals);
}

std::string formatSci4(double v) {
    if (!std::isfinite(v)) return formatGeneral(v);
    return scientific(v, 4);
}

DecibelsDialog::DecibelsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Децибелы"));
    setAccessibleName(windowTitle());
    setModal(true);
    setFixedSize(503, 79);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const char* names[5] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5"};
    const QString headers[5] = {QStringLiteral("дБм (dBm)"), QStringLiteral("мВт (mW)"),
                                QStringLiteral("дБВт (dBW)"), QStringLiteral("Вт (W)"),
                                QStringLiteral("мкВ (mkV)")};
    QLineEdit** edits[5] = {&dbmEdit, &mwEdit, &dbwEdit, &wattEdit, &microvoltEdit};
    for (int k = 0; k < 5; ++k) {
        const int x = 8 + k * 99;
        auto* l = new QLabel(headers[k], this);
        l->setGeometry(x, 10, 93, 20);
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(names[k]));
        e->setGeometry(x, 34, 93, 28);
        e->setAccessibleName(headers[k]);
        l->setBuddy(e);
        *edits[k] = e;
    }
    onFieldExit(dbmEdit, [this] { onDbmEdited(); });
    onFieldExit(mwEdit, [this] { onMwEdited(); });
    onFieldExit(dbwEdit, [this] { onDbwEdited(); });
    onFieldExit(wattEdit, [this] { onWattEdited(); });
    onFieldExit(microvoltEdit, [this] { onMicrovoltEdited(); });
}

// Power relations: dBm = 10·log10(mW), dBW = dBm − 30, W = 10^(dBW/10),
// µV = 10^(dBW/20 + 7)/√2 across 50 ohms.

void DecibelsDialog::onDbmEdited() {
    pwrDbm = parse(dbmEdit);
    if (!(pwrDbm > -1000000)) return;
    pwrMw = std::pow(10.0, pwrDbm / 10);
    pwrDbw = pwrDbm - 30;
    pwrW = std::pow(10.0, (pwrDbm - 30) / 10);
    pwrUv = microvoltsOfDbw(pwrDbw);
    mwEdit->setText(sci(pwrMw));
    dbwEdit->setText(db0(pwrDbw));
    wattEdit->setText(sci(pwrW));
    microvoltEdit->setText(uv(pwrUv, 0));
}

void DecibelsDialog::onMwEdited() {
    pwrMw = parse(mwEdit);
    if (!(pwrMw > 0)) return;
    pwrDbm = 10 * std::log10(pwrMw);
    pwrDbw = pwrDbm - 30;
    pwrW = std::pow(10.0, pwrDbw / 10);
    pwrUv = microvoltsOfDbw(pwrDbw);
    dbmEdit->setText(db0(pwrDbm));
    dbwEdit->setText(db0(pwrDbw));
    wattEdit->setText(sci(pwrW));
    microvoltEdit->setText(uv(pwrUv, 2));
}

void DecibelsDialog::onDbwEdited() {
    pwrDbw = parse(dbwEdit);
    if (!(pwrDbw > -1000)) return;
    pwrDbm = pwrDbw + 30;
    pwrMw = std::pow(10.0, pwrDbm / 10);
    pwrW = std::pow(10.0, pwrDbw / 10);
    pwrUv = microvoltsOfDbw(pwrDbw);
    dbmEdit->setText(db0(pwrDbm));
    mwEdit->setText(sci(pwrMw));
    wattEdit->setText(sci(pwrW));
    microvoltEdit->setText(uv(pwrUv, 2));
}

void DecibelsDialog::onWattEdited() {
    pwrW = parse(wattEdit);
    if (!(pwrW > 0)) return;
    pwrDbw = 10 * std::log10(pwrW);
    pwrDbm = pwrDbw + 30;
    pwrMw = std::pow(10.0, pwrDbm / 10);
    pwrUv = microvoltsOfDbw(pwrDbw);
    dbmEdit->setText(db0(pwrDbm));
    mwEdit->setText(sci(pwrMw));
    dbwEdit->setText(db0(pwrDbw));
    microvoltEdit->setText(uv(pwrUv, 2));
}

void DecibelsDialog::onMicrovoltEdited() {
    pwrUv = parse(microvoltEdit);
    if (!(pwrUv > 0)) return;
    pwrDbm = 20 * std::log10(std::sqrt(2.0) * pwrUv) - 110;
    pwrDbw = pwrDbm - 30;
    pwrMw = std::pow(10.0, pwrDbm / 10);
    pwrW = std::pow(10.0, pwrDbw / 10);
    dbmEdit->setText(db0(pwrDbm));
    mwEdit->setText(sci(pwrMw));
    dbwEdit->setText(db0(pwrDbw));
    wattEdit->setText(sci(pwrW));
}

}  // namespace lks
