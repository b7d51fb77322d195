/*
 * Keeps one power expressed in five units. Leaving a field parses its text, derives the other four
 * units and hands all five to take(), which accepts them together or not at all. An accepted power
 * is written to the other four fields and the five texts are remembered; a refused entry gets the
 * remembered text back. The members hold unrounded values, and rounding happens only in the texts.
 */
#include "ui/dialogs/decibels_dialog.hpp"

#include <QLabel>
#include <QLineEdit>
#include <charconv>
#include <cmath>

#include "common/numbers.hpp"
#include "ui/dialogs/dialog_frame.hpp"
#include "ui/field_exit.hpp"
#include "ui/field_number.hpp"

namespace lks {

namespace {

// to_chars counts the digits after the point, hence digits - 1: 1500 with 4 digits gives
// 1.500E+03. The buffer is ample for the 4 to 8 digits asked for here.
std::string scientific(double v, int digits) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, digits - 1);
    std::string s(buf, r.ptr);
    if (auto e = s.find('e'); e != std::string::npos) s[e] = 'E';  // exponent has two digits at least
    return s;
}

// Voltage across 50 ohms, µV, of a power in dBW: 10^6·√(50·W).
double microvoltsOfDbw(double dbw) { return std::pow(10.0, dbw / 20.0 + 7.0) / std::sqrt(2.0); }

QString txt(const std::string& s) { return QString::fromStdString(s); }
QString sci(double v) { return txt(formatSci4(v)); }
// Whole decibels: 13.0103 dBm is shown as 13, while the member keeps the fraction.
QString db0(double v) { return txt(formatFixedPrecision(v, 6, 0)); }
QString uv(double v, int decimals) { return txt(formatFixedPrecision(v, 8, decimals)); }

}  // namespace

std::string formatFixedPrecision(double v, int precision, int decimals) {
    if (!std::isfinite(v)) return formatGeneral(v);
    // Rounds to significant digits by way of the text, before the size is tested. With precision
    // 6, 999999.6 becomes 1000000, which needs seven digits and so goes out as 1.00000E+06;
    // testing `v` itself would miss that.
    const double rounded = std::strtod(scientific(v, precision).c_str(), nullptr);
    if (std::fabs(rounded) >= std::pow(10.0, precision)) return scientific(v, precision);
    return formatFixed(rounded, decimals);
}

std::string formatSci4(double v) {
    if (!std::isfinite(v)) return formatGeneral(v);
    return scientific(v, 4);
}

DecibelsDialog::DecibelsDialog(QWidget* parent) : QDialog(parent) {
    frameDialog(this, "Form6", QStringLiteral("Децибелы"), 503, 79);

    const char* names[5] = {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5"};
    const QString headers[5] = {QStringLiteral("дБм (dBm)"), QStringLiteral("мВт (mW)"),
                                QStringLiteral("дБВт (dBW)"), QStringLiteral("Вт (W)"),
                                QStringLiteral("мкВ (mkV)")};
    // Pointers to the members, in the order of the names and headers, so that the loop fills the
    // named fields; the three arrays must stay in step.
    QLineEdit** edits[5] = {&dbmEdit, &mwEdit, &dbwEdit, &wattEdit, &microvoltEdit};
    for (int k = 0; k < 5; ++k) {
        // Fields 93 wide start every 99 pixels: the fifth runs from 404 to 497 within the window's
        // 503.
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
//
// A text that is no finite number, a power that is not above zero, or a
// power whose other units overflow or underflow, is refused: the field gets
// back the text it had, and the five fields keep showing one power.

bool DecibelsDialog::take(QLineEdit* edit, double dbm, double mw, double dbw, double w, double uv) {
    for (double v : {dbm, mw, dbw, w, uv})
        if (!std::isfinite(v)) return false;
    // Catches underflow, which is finite: -4000 dBm gives 0 mW. At 4000 dBm the power overflows to
    // infinity and the loop above refuses it. The members are written only after both checks.
    if (!(mw > 0 && w > 0 && uv > 0)) return false;
    pwrDbm = dbm;
    pwrMw = mw;
    pwrDbw = dbw;
    pwrW = w;
    pwrUv = uv;
    edit->setText(normalizedFieldText(edit->text()));
    return true;
}

// Before the first conversion no text is remembered, so the lookup yields an empty string and the
// field is blanked.
void DecibelsDialog::refuse(QLineEdit* edit) { edit->setText(shown_[edit]); }

// The edited field is skipped so that the digits typed are not replaced by rounded ones.
// remember() has to come last, once all five texts are final.
void DecibelsDialog::showTaken(const QLineEdit* edited, int uvDecimals) {
    if (edited != dbmEdit) dbmEdit->setText(db0(pwrDbm));
    if (edited != mwEdit) mwEdit->setText(sci(pwrMw));
    if (edited != dbwEdit) dbwEdit->setText(db0(pwrDbw));
    if (edited != wattEdit) wattEdit->setText(sci(pwrW));
    if (edited != microvoltEdit) microvoltEdit->setText(uv(pwrUv, uvDecimals));
    remember();
}

void DecibelsDialog::remember() {
    for (QLineEdit* e : {dbmEdit, mwEdit, dbwEdit, wattEdit, microvoltEdit}) shown_[e] = e->text();
}

void DecibelsDialog::onDbmEdited() {
    const std::optional<double> v = fieldNumber(dbmEdit->text());
    if (!v) return refuse(dbmEdit);
    // 30 dBm gives 0 dBW, 1000 mW, 1 W and 10^7/√2, shown as 7071068 µV.
    const double dbm = *v, dbw = dbm - 30;
    if (!take(dbmEdit, dbm, std::pow(10.0, dbm / 10), dbw, std::pow(10.0, (dbm - 30) / 10), microvoltsOfDbw(dbw)))
        return refuse(dbmEdit);
    showTaken(dbmEdit, 0);
}

void DecibelsDialog::onMwEdited() {
    const std::optional<double> v = fieldNumber(mwEdit->text());
    // The logarithm below needs a value above zero.
    if (!v || !(*v > 0)) return refuse(mwEdit);
    // 100 mW gives 20 dBm, -10 dBW and 0.1 W.
    const double mw = *v, dbm = 10 * std::log10(mw), dbw = dbm - 30;
    if (!take(mwEdit, dbm, mw, dbw, std::pow(10.0, dbw / 10), microvoltsOfDbw(dbw))) return refuse(mwEdit);
    showTaken(mwEdit, 2);
}

void DecibelsDialog::onDbwEdited() {
    const std::optional<double> v = fieldNumber(dbwEdit->text());
    if (!v) return refuse(dbwEdit);
    const double dbw = *v, dbm = dbw + 30;
    if (!take(dbwEdit, dbm, std::pow(10.0, dbm / 10), dbw, std::pow(10.0, dbw / 10), microvoltsOfDbw(dbw)))
        return refuse(dbwEdit);
    showTaken(dbwEdit, 2);
}

void DecibelsDialog::onWattEdited() {
    const std::optional<double> v = fieldNumber(wattEdit->text());
    if (!v || !(*v > 0)) return refuse(wattEdit);
    const double w = *v, dbw = 10 * std::log10(w), dbm = dbw + 30;
    if (!take(wattEdit, dbm, std::pow(10.0, dbm / 10), dbw, w, microvoltsOfDbw(dbw))) return refuse(wattEdit);
    showTaken(wattEdit, 2);
}

void DecibelsDialog::onMicrovoltEdited() {
    const std::optional<double> v = fieldNumber(microvoltEdit->text());
    if (!v || !(*v > 0)) return refuse(microvoltEdit);
    // The inverse of microvoltsOfDbw(): √2·µV = 10^(dBW/20 + 7), so dBW is 20·log10(√2·µV) - 140
    // and dBm is 30 more. 7071067.8 µV gives 140 - 110 = 30 dBm.
    const double microvolts = *v, dbm = 20 * std::log10(std::sqrt(2.0) * microvolts) - 110, dbw = dbm - 30;
    if (!take(microvoltEdit, dbm, std::pow(10.0, dbm / 10), dbw, std::pow(10.0, dbw / 10), microvolts))
        return refuse(microvoltEdit);
    showTaken(microvoltEdit, 2);
}

}  // namespace lks
