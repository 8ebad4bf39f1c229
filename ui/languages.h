#pragma once

#include <QCoreApplication>
#include <QStringList>

namespace Languages {

// The display languages, in the order of the language list: the name the
// list shows and the catalogue's locale (resources/translations/
// qx7316_LOCALE.ts). English is the source text and has no catalogue. A
// language is its catalogue and one line here.
struct Language {
    const char *name;
    const char *locale;
};
inline constexpr Language List[] = {
    {"English", ""},
    {"中文", "zh_CN"},
};

// A list's items in the installed language: the English items of
// link/value_codes are source texts of the "ValueCodes" context.
inline QStringList items(const QStringList &english)
{
    QStringList out;
    for (const QString &item : english)
        out << QCoreApplication::translate("ValueCodes", item.toUtf8().constData());
    return out;
}

} // namespace Languages
