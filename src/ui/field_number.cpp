#include "ui/field_number.hpp"

#include <cmath>

#include "common/numbers.hpp"

namespace lks {

QString normalizedFieldText(const QString& text) {
    QString t = text.trimmed();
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

}  // namespace lks
