/*
 * Turns field text into finite numbers or ratios: the separator is normalized first, then the text
 * is parsed strictly, and nullopt marks a refusal.
 */
#include "ui/field_number.hpp"

#include <cmath>

#include "common/numbers.hpp"

namespace lks {

QString normalizedFieldText(const QString& text) {
    QString t = text.trimmed();
    // "1,5" becomes "1.5"; "1,2,3" and "1,234.5" keep their commas, which leaves them for the
    // strict parse to refuse.
    if (t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.'))) t.replace(QLatin1Char(','), QLatin1Char('.'));
    return t;
}

std::optional<double> fieldNumber(const QString& text) {
    const QString t = normalizedFieldText(text);
    if (t.isEmpty()) return std::nullopt;
    const std::optional<double> v = parseStrict(t.toStdString());
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::string notNumbersText(const QStringList& fields) {
    return "Не число в поле: " + fields.join(QStringLiteral("; ")).toStdString();
}

std::optional<double> fieldRatio(const QString& text) {
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash < 0) return fieldNumber(text);
    const std::optional<double> num = fieldNumber(text.left(slash));
    const std::optional<double> den = fieldNumber(text.mid(slash + 1));
    // "4/3/2" fails too, as its second part is "3/2".
    if (!num || !den || *den == 0) return std::nullopt;
    return *num / *den;
}

}  // namespace lks
