/*
 * Drives the per-input settings of the three overlay groups through one table that ties a setting
 * to its widget by member pointer, so the same code serves all four inputs. A user's change runs
 * from widget to handler, then to the preview, and last to the device if PageFill lets it through.
 * In the other direction, put() writes values into the widgets and holds back where a report would
 * disturb an edit. The widgets belong to the form; only pointers to them are kept here, so the
 * form must outlive this object.
 */
#include "overlay_pages.h"

#include "action_texts.h"
#include "languages.h"
#include "page_fill.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

using DeviceSettings::Value;

namespace {

// The form names each input's widgets alike but for the input number.
template <class T>
T *rowWidget(const QObject *form, const char *pattern, int n)
{
    // The number replaces %1, so n = 3 turns "lineEdit_page3_content_%1" into
    // "lineEdit_page3_content_3". A widget renamed in the form still compiles and shows up only
    // here, at run time: as a failed assertion in a debug build, as a null pointer otherwise.
    T *found = form->findChild<T *>(QString::fromLatin1(pattern).arg(n));
    Q_ASSERT(found);
    return found;
}

} // namespace

const QVector<OverlayPages::ColumnUi> &OverlayPages::columns()
{
    using P = QuadPreview::Colour;
    // Built on the first call and never changed after that, so references that column() hands out
    // stay valid. A row sets either the list or the text pointer, and the code elsewhere picks the
    // widget by testing the list pointer for null.
    static const QVector<ColumnUi> table = {
        {Column::UmdEnable, &InputRow::umdEnable, nullptr, true, P::None},
        {Column::UmdPosition, &InputRow::umdPosition, nullptr, false, P::None},
        {Column::UmdTextColor, &InputRow::umdTextColor, nullptr, false, P::UmdText},
        {Column::UmdBackgroundColor, &InputRow::umdBackgroundColor, nullptr, false, P::UmdBackground},
        {Column::UmdText, nullptr, &InputRow::umdText, false, P::None},
        {Column::MeterEnable, &InputRow::meterEnable, nullptr, true, P::None},
        {Column::MeterPosition, &InputRow::meterPosition, nullptr, false, P::None},
        {Column::MeterChannel, &InputRow::meterChannel, nullptr, false, P::None},
        {Column::StatusEnable, &InputRow::statusEnable, nullptr, true, P::None},
        {Column::StatusPosition, &InputRow::statusPosition, nullptr, false, P::None},
        {Column::StatusTextColor, &InputRow::statusTextColor, nullptr, false, P::StatusText},
        {Column::StatusBackgroundColor, &InputRow::statusBackgroundColor, nullptr, false, P::StatusBackground},
    };
    return table;
}

// A linear search that expects a hit: a Column without a row in the table ends in Q_UNREACHABLE,
// which is undefined behaviour in a release build. A new column therefore needs its row in
// columns() as well.
const OverlayPages::ColumnUi &OverlayPages::column(Column id)
{
    for (const ColumnUi &c : columns())
        if (c.id == id)
            return c;
    Q_UNREACHABLE();
}

OverlayPages::OverlayPages(QObject *form, QuadPreview *preview, Vanto7356_workdata *link, const PageFill *fill,
                           EndedByUser endedByUser, QObject *parent)
    : QObject(parent), m_preview(preview), m_link(link), m_fill(fill), m_endedByUser(std::move(endedByUser))
{
    // Widget names count from 1 and m_rows from 0: the widgets ending in _1 land in m_rows[0].
    for (int n = 1; n <= int(m_rows.size()); ++n) {
        auto list = [form, n](const char *pattern) { return rowWidget<QComboBox>(form, pattern, n); };
        // The values are matched to InputRow's members by position. Nearly all have the same type,
        // so two swapped entries would compile and quietly tie a setting to the wrong widget.
        m_rows[size_t(n - 1)] = InputRow{
            list("comboBox_page3_umd_enable_%1"), list("comboBox_page3_position_%1"),
            list("comboBox_page3_text_color_%1"), list("comboBox_page3_background_color_%1"),
            rowWidget<QLineEdit>(form, "lineEdit_page3_content_%1", n),
            list("comboBox_page4_meter_enable_%1"), list("comboBox_page4_position_%1"),
            list("comboBox_page4_channel_%1"),
            list("comboBox_page5_status_enable_%1"), list("comboBox_page5_position_%1"),
            list("comboBox_page5_text_color_%1"), list("comboBox_page5_background_color_%1")};
    }
    for (const InputRow &row : m_rows)
        for (QComboBox *combo : {row.umdTextColor, row.umdBackgroundColor, row.statusTextColor,
                                 row.statusBackgroundColor})
            combo->setMaxVisibleItems(16);

    fillLists(DeviceSettings::Overlay::Umd);
    // setText() leaves a field unmodified, so these starting texts, "SDI 1" to "SDI 4", do not
    // count as the user's edit and a report may replace them.
    for (int i = 0; i < 4; ++i)
        m_rows[size_t(i)].umdText->setText(QStringLiteral("SDI %1").arg(i + 1));
    fillLists(DeviceSettings::Overlay::Meter);
    fillLists(DeviceSettings::Overlay::Status);
}

// One handler for every list of the three pages: the display first, then
// the command, if the sending gate is open.
void OverlayPages::columnChanged(Column id, int input, int index)
{
    const ColumnUi &c = column(id);
    const DeviceSettings::InputColumn &link = DeviceSettings::column(id);
    const InputRow &row = m_rows[size_t(input)];

    // Off greys out the rest of the row and hides the overlay in the
    // preview; on brings both back. Any other index (a list being refilled)
    // changes nothing.
    if (c.enables && (index == 0 || index == 1)) {
        // Reaches only the columns of the same overlay and the same input: MeterEnable with input
        // 2 and index 0 disables the position and channel lists of the third row. The switch
        // itself is left out, or it could not be turned on again.
        for (const ColumnUi &other : columns()) {
            if (other.id == id || DeviceSettings::column(other.id).overlay != link.overlay)
                continue;
            QWidget *control = other.list ? static_cast<QWidget *>(row.*other.list) : row.*other.text;
            control->setEnabled(index == 1);
        }
        m_preview->showOverlay(input, link.overlay, index == 1);
    }

    m_preview->setColour(c.colour, input, index);

    if (m_fill->listMaySend())
        m_link->send_setting(DeviceSettings::entry(id, input), Value{index, QString()});
}

// Runs when an edit of the text ends. The preview follows even while sending is barred; in that
// case the field also keeps its modified mark.
void OverlayPages::umdTextFinished(int input)
{
    const InputRow &row = m_rows[size_t(input)];
    // A focus the tool took ends nothing: the text stays in the field, unsent.
    if (!m_endedByUser(row.umdText))
        return;
    const QString text = row.umdText->text();
    m_preview->setCaption(input, text);
    if (m_fill->textMaySend()) {
        m_link->send_setting(DeviceSettings::entry(Column::UmdText, input), Value{0, text});
        row.umdText->setModified(false); // taken: no longer an unfinished edit
        tellTextNotReadBack(text);
    }
}

// Once per run: what the device reports of a text it cannot report whole.
void OverlayPages::tellTextNotReadBack(const QString &text)
{
    if (m_toldTextNotReadBack || ValueCodes::readsBack(text))
        return;
    m_toldTextNotReadBack = true;
    emit message(ActionTexts::line(ActionTexts::TextNotReadBack, text));
}

Value OverlayPages::value(const ColumnUi &c, int input) const
{
    const InputRow &row = m_rows[size_t(input)];
    if (c.list)
        return Value{(row.*c.list)->currentIndex(), QString()};
    return Value{0, (row.*c.text)->text()};
}

// Only a report is held back by the two exceptions below. While defaults or a file are loading,
// the value replaces even an unfinished edit.
void OverlayPages::put(const ColumnUi &c, int input, const Value &value)
{
    const InputRow &row = m_rows[size_t(input)];
    const bool report = m_fill->is(PageFill::Report);
    // A report leaves alone what the user is in the middle of changing.
    QWidget *widget = c.list ? static_cast<QWidget *>(row.*c.list) : static_cast<QWidget *>(row.*c.text);
    if (report && userIsEditing(widget))
        return;
    if (c.list) {
        (row.*c.list)->setCurrentIndex(value.index);
        return;
    }
    QLineEdit *edit = row.*c.text;
    // A text the device reports only in part stays as sent while the
    // device's report agrees with it.
    if (report && !ValueCodes::readsBack(edit->text()) && ValueCodes::reportedUmdText(edit->text()) == value.text)
        return;
    showText(edit, value.text);
}

// Clearing a list sets its index to -1, and adding items to the empty list selects item 0; both
// reach a connected handler like a user's choice. A caller must therefore hold a PageFill reason,
// or columnChanged() would send these indexes to the device.
void OverlayPages::fillLists(DeviceSettings::Overlay overlay)
{
    QVector<QPair<QComboBox *InputRow::*, QStringList>> lists;
    for (const ColumnUi &c : columns()) {
        const DeviceSettings::InputColumn &link = DeviceSettings::column(c.id);
        if (c.list && link.overlay == overlay)
            lists.append({c.list, Languages::items(link.domain.itemTexts())});
    }
    // All emptied before any is filled, as a user sees the page change at once.
    for (const auto &list : lists)
        for (const InputRow &r : m_rows)
            (r.*list.first)->clear();
    for (const auto &list : lists)
        for (const InputRow &r : m_rows)
            (r.*list.first)->addItems(list.second);
}

// Ordered by column first, then by input: the four umdEnable lists come at 0 to 3 and meterEnable
// of the first input at 16, after four UMD columns of four. The UMD text has no list and takes no
// place, which leaves 11 columns and 44 lists.
QVector<QComboBox *> OverlayPages::lists() const
{
    QVector<QComboBox *> boxes;
    for (const ColumnUi &c : columns())
        if (c.list)
            for (const InputRow &r : m_rows)
                boxes << r.*c.list;
    return boxes;
}

std::array<QString, 4> OverlayPages::umdTexts() const
{
    std::array<QString, 4> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = m_rows[i].umdText->text();
    return texts;
}

// A list has no modified mark, so its open popup stands for the edit. A text needs both signs:
// focus alone is no change, and an edited text without focus no longer holds off a report.
bool OverlayPages::userIsEditing(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->hasFocus() && edit->isModified();
    if (const auto *list = qobject_cast<const QComboBox *>(widget))
        return list->view()->isVisible();
    return false;
}

void OverlayPages::showText(QLineEdit *edit, const QString &text)
{
    // The second test matters when the text is equal but edited: setText() then clears the
    // modified mark, so the field no longer counts as being edited.
    if (edit->text() != text || edit->isModified())
        edit->setText(text);
}
