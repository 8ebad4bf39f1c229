/*
 * Puts a setting and its value into words by looking up constant tables of source texts and
 * translating them at the time of the call, so the result follows the language installed at that
 * moment. Both functions take a FileEntry that points either to a global setting or to a column of
 * one input, and choose their path by which pointer is set. The tables must cover each id passed
 * in, as a failed search has no fallback.
 */
#include "page_captions.h"

#include "languages.h"

#include <QCoreApplication>

namespace PageCaptions {

namespace {

using DeviceSettings::GlobalId;
using DeviceSettings::InputColumnId;
using DeviceSettings::Overlay;

// The form's texts are source texts of its class's context.
QString form(const char *source) { return QCoreApplication::translate("Vanto_Widget", source); }

struct GlobalPlace {
    GlobalId id;
    const char *page;
    const char *caption;
};
// QT_TRANSLATE_NOOP only marks a text for the translation tools and yields it unchanged; form()
// translates it later. The text must match the form's source text to the letter, or the lookup
// finds no translation and the source text appears.
const GlobalPlace Globals[] = {
    {GlobalId::Name, QT_TRANSLATE_NOOP("Vanto_Widget", "SCANNING"), QT_TRANSLATE_NOOP("Vanto_Widget", "Custom Name")},
    {GlobalId::OutputFormat, QT_TRANSLATE_NOOP("Vanto_Widget", "OUTPUT"),
     QT_TRANSLATE_NOOP("Vanto_Widget", "Output Format")},
    {GlobalId::BorderColor, QT_TRANSLATE_NOOP("Vanto_Widget", "OUTPUT"),
     QT_TRANSLATE_NOOP("Vanto_Widget", "Border Color")},
    // The layout buttons have no caption on the page: the page names them.
    {GlobalId::Layout, QT_TRANSLATE_NOOP("Vanto_Widget", "OUTPUT"), QT_TRANSLATE_NOOP("Vanto_Widget", "Layout")},
    {GlobalId::BorderEnable, QT_TRANSLATE_NOOP("Vanto_Widget", "OUTPUT"),
     QT_TRANSLATE_NOOP("Vanto_Widget", "Border Enable")},
    {GlobalId::CharacterSize, QT_TRANSLATE_NOOP("Vanto_Widget", "FUNC"),
     QT_TRANSLATE_NOOP("Vanto_Widget", "Character Size")},
    {GlobalId::AudioSource, QT_TRANSLATE_NOOP("Vanto_Widget", "OUTPUT"),
     QT_TRANSLATE_NOOP("Vanto_Widget", "Switch Audio Source")},
};

struct OverlayPlace {
    Overlay overlay;
    const char *page;
};
const OverlayPlace Overlays[] = {
    {Overlay::Umd, QT_TRANSLATE_NOOP("Vanto_Widget", "UMD CHAR")},
    {Overlay::Meter, QT_TRANSLATE_NOOP("Vanto_Widget", "AUDIO METER")},
    {Overlay::Status, QT_TRANSLATE_NOOP("Vanto_Widget", "OSD STAUS")},
};

// Headings such as "Position" recur under several overlays, so the search goes by id, and name()
// puts the page in front to tell them apart.
struct ColumnPlace {
    InputColumnId id;
    const char *heading;
};
const ColumnPlace Columns[] = {
    {InputColumnId::UmdEnable, QT_TRANSLATE_NOOP("Vanto_Widget", "UMD Enable")},
    {InputColumnId::UmdPosition, QT_TRANSLATE_NOOP("Vanto_Widget", "Position")},
    {InputColumnId::UmdTextColor, QT_TRANSLATE_NOOP("Vanto_Widget", "Text Color")},
    {InputColumnId::UmdBackgroundColor, QT_TRANSLATE_NOOP("Vanto_Widget", "Background Color")},
    {InputColumnId::UmdText, QT_TRANSLATE_NOOP("Vanto_Widget", "Content")},
    {InputColumnId::MeterEnable, QT_TRANSLATE_NOOP("Vanto_Widget", "Meter Enable")},
    {InputColumnId::MeterPosition, QT_TRANSLATE_NOOP("Vanto_Widget", "Position")},
    {InputColumnId::MeterChannel, QT_TRANSLATE_NOOP("Vanto_Widget", "Channel")},
    {InputColumnId::StatusEnable, QT_TRANSLATE_NOOP("Vanto_Widget", "Status Enable")},
    {InputColumnId::StatusPosition, QT_TRANSLATE_NOOP("Vanto_Widget", "Position")},
    {InputColumnId::StatusTextColor, QT_TRANSLATE_NOOP("Vanto_Widget", "Text Color")},
    {InputColumnId::StatusBackgroundColor, QT_TRANSLATE_NOOP("Vanto_Widget", "Background Color")},
};

// The rows' captions, input 1..4.
const char *const Inputs[] = {
    QT_TRANSLATE_NOOP("Vanto_Widget", "SDI IN1"),
    QT_TRANSLATE_NOOP("Vanto_Widget", "SDI IN2"),
    QT_TRANSLATE_NOOP("Vanto_Widget", "SDI IN3"),
    QT_TRANSLATE_NOOP("Vanto_Widget", "SDI IN4"),
};

const QString Step = QStringLiteral(" › ");

// The member pointer names the key field, which lets one search serve all three tables; their size
// is deduced from the array. A key without a row reaches Q_UNREACHABLE, so a new id needs a row
// here too.
template <class Place, class Key, size_t N>
const Place &find(const Place (&table)[N], Key Place::*field, Key key)
{
    for (const Place &p : table)
        if (p.*field == key)
            return p;
    Q_UNREACHABLE();
}

} // namespace

QString name(const DeviceSettings::FileEntry &entry)
{
    if (entry.global) {
        const GlobalPlace &p = find(Globals, &GlobalPlace::id, entry.global->id);
        return form(p.page) + Step + form(p.caption);
    }
    // A column's page comes from its overlay, not from its own row. entry.input counts from 0 and
    // is not checked, so it must lie in 0 to 3: input 1 picks "SDI IN2".
    const OverlayPlace &page = find(Overlays, &OverlayPlace::overlay, entry.column->overlay);
    const ColumnPlace &column = find(Columns, &ColumnPlace::id, entry.column->id);
    return form(page.page) + Step + form(Inputs[entry.input]) + Step + form(column.heading);
}

QString value(const DeviceSettings::FileEntry &entry, const DeviceSettings::Value &value)
{
    // Exactly one of the two pointers must be set. This tests the column first while name() tests
    // the global first, so an entry with both would get its name from one setting and its value
    // from the other.
    const DeviceSettings::Domain &domain = entry.column ? entry.column->domain : entry.global->domain;
    // A text is the user's own and is not translated; the quotes keep an empty one visible.
    if (domain.isText())
        return QLatin1Char('"') + value.text + QLatin1Char('"');
    const QString item = domain.show(value);
    if (item.isEmpty())
        return QStringLiteral("(none)");
    // Returns before the translation below, so a layout keeps the name its domain gives it. The
    // number is the index moved by the domain's first number: index 16 reads 17 where that is 1.
    if (entry.global && entry.global->id == GlobalId::Layout)
        return QStringLiteral("%1 (%2)").arg(item).arg(value.index + domain.firstNumber);
    // Takes the same path as the lists' own items in OverlayPages::fillLists(), so the wording
    // agrees with the page; the single item is wrapped in a list because items() works on lists.
    return Languages::items({item}).constFirst();
}

} // namespace PageCaptions
