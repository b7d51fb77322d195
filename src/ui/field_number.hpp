// Reading a number typed into a field: "." or a single "," as the decimal
// separator (Russian keyboards give the comma), blanks around it allowed.
// Whatever else is not a finite number — "abc", "nan", "inf", "1e400",
// "1,2,3" — is no number at all, never a silently different one.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <string>

namespace lks {

// nullopt for a blank text too.
std::optional<double> fieldNumber(const QString& text);

// A number as fieldNumber reads it, or a fraction of two such numbers
// ("4/3", as an effective Earth radius factor is often given).
std::optional<double> fieldRatio(const QString& text);

// The text a field shows for what fieldNumber read: the comma turned into
// the point, the blanks taken off.
QString normalizedFieldText(const QString& text);

// The one-line error for fields that hold no number ("Не число в поле: …"),
// `fields` named as the user knows them.
std::string notNumbersText(const QStringList& fields);

}  // namespace lks
