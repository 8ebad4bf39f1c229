#pragma once

#include <QString>
#include <QStringList>

// Near misses for what a person typed: the known words it most likely meant.
namespace Suggestions {

// Edits that turn one text into the other, letter case ignored: insert,
// delete, replace a character, or swap two neighbours.
int distance(const QString &a, const QString &b);

// Up to `max` of `known` that `typed` is probably a slip for: the closest
// ones (within a few edits, more for longer words), then the ones that
// begin with `typed`, each in the order of `known`.
// Nothing for an empty text or a bare number.
QStringList closest(const QString &typed, const QStringList &known, int max = 3);

// " (did you mean a, b or c?)", or empty for no suggestion.
QString didYouMean(const QStringList &suggestions);

} // namespace Suggestions
