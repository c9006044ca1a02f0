#pragma once

#include <QString>

// The one place where a password is hidden from any text that leaves the program (traces,
// status texts, error texts). Every spelling a request address can carry is replaced.
inline constexpr QStringView kPasswordMask = u"***";

QString maskPassword(const QString &text, const QString &password);
