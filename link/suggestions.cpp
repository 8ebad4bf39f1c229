/*
 * Ranks known words by how near they are to a typed one and words the result as a question.
 * closest() measures each known word with distance(), keeps the nearest, adds words that merely
 * begin with the typed text, and didYouMean() joins that list into a phrase. Nothing is kept
 * between calls.
 */
#include "suggestions.h"

#include <QVector>

#include <algorithm>

namespace Suggestions {

int distance(const QString &a, const QString &b)
{
    const QString s = a.toCaseFolded();
    const QString t = b.toCaseFolded();
    const int n = s.size();
    const int m = t.size();
    // Rows i-2, i-1 and i of the edit table.
    QVector<int> before(m + 1), previous(m + 1), row(m + 1);
    // Row 0: building the first j characters from nothing takes j inserts. It is also the answer
    // when the first text is empty.
    for (int j = 0; j <= m; ++j)
        previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        row[0] = i;
        for (int j = 1; j <= m; ++j) {
            const int cost = s.at(i - 1) == t.at(j - 1) ? 0 : 1;
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + cost});
            // Swapped neighbours cost one edit on top of the row two back, so "hte" to "the" is 1,
            // not 2. In the first pass `before` is not filled yet, hence i > 1.
            if (i > 1 && j > 1 && s.at(i - 1) == t.at(j - 2) && s.at(i - 2) == t.at(j - 1))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // The two swaps rotate the buffers: the finished row becomes `previous`, and the oldest
        // one is overwritten next.
        std::swap(before, previous);
        std::swap(previous, row);
    }
    return previous[m];
}

QStringList closest(const QString &typed, const QStringList &known, int max)
{
    bool number = !typed.isEmpty();
    for (const QChar c : typed)
        number = number && c.isDigit();
    if (typed.trimmed().isEmpty() || number)
        return {};
    // One slip per three characters typed, at least one, at most three.
    const int allowed = std::clamp(int(typed.size()) / 3, 1, 3);
    struct Near {
        int edits;
        QString word;
    };
    QVector<Near> near;
    QStringList begun;
    QStringList seen; // case-folded: a word listed twice in other cases counts once
    for (const QString &word : known) {
        if (seen.contains(word.toCaseFolded()))
            continue;
        seen << word.toCaseFolded();
        const int edits = distance(typed, word);
        // Six characters typed allow two edits; a longer word they begin goes to `begun` instead.
        if (edits <= allowed)
            near << Near{edits, word};
        else if (typed.size() >= 2 && word.startsWith(typed, Qt::CaseInsensitive))
            begun << word;
    }
    // Only the nearest: a word one slip away hides those two slips away.
    int fewest = allowed;
    for (const Near &n : near)
        fewest = std::min(fewest, n.edits);
    QStringList out;
    for (const Near &n : near)
        if (n.edits == fewest)
            out << n.word;
    // Appended last, so the cut to `max` drops these before the nearest words.
    out << begun;
    return out.mid(0, max);
}

QString didYouMean(const QStringList &suggestions)
{
    if (suggestions.isEmpty())
        return QString();
    QString words = suggestions.last();
    if (suggestions.size() > 1)
        words = suggestions.mid(0, suggestions.size() - 1).join(QLatin1String(", ")) + QLatin1String(" or ") + words;
    return QStringLiteral(" (did you mean %1?)").arg(words);
}

} // namespace Suggestions
