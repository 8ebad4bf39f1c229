#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "action_texts.h"
#include "input_guards.h"
#include "vanto7356_workdata.h"

// One handler for every list of the three overlay pages: the display first,
// then the command, if the sending gate is open.
void Vanto_Widget::columnChanged(Column id, int i, int index)
{
    const ColumnUi &c = column_ui(id);
    const DeviceSettings::InputColumn &link = DeviceSettings::column(id);
    const InputRow &row = rows[size_t(i)];

    // Off greys out the rest of the row and hides the overlay in the
    // preview; on brings both back. Any other index (a list being refilled)
    // changes nothing.
    if (c.enables && (index == 0 || index == 1)) {
        for (const ColumnUi &other : column_table()) {
            if (other.id == id || DeviceSettings::column(other.id).overlay != link.overlay)
                continue;
            QWidget *control = other.list ? static_cast<QWidget *>(row.*other.list) : row.*other.text;
            control->setEnabled(index == 1);
        }
        preview->showOverlay(i, link.overlay, index == 1);
    }

    preview->setColour(c.colour, i, index);

    if (listMaySend())
        workdata->send_setting(DeviceSettings::entry(id, i), DeviceSettings::Value{index, QString()});
}

void Vanto_Widget::umdTextFinished(int i)
{
    const InputRow &row = rows[size_t(i)];
    // A focus the tool took ends nothing: the text stays in the field, unsent.
    if (!edit_end->endedByUser(row.umdText))
        return;
    const QString text = row.umdText->text();
    preview->setCaption(i, text);
    if (textMaySend()) {
        workdata->send_setting(DeviceSettings::entry(Column::UmdText, i), DeviceSettings::Value{0, text});
        row.umdText->setModified(false); // taken: no longer an unfinished edit
        tell_text_not_read_back(text);
    }
}

// Once per run: what the device reports of a text it cannot report whole.
void Vanto_Widget::tell_text_not_read_back(const QString &text)
{
    if (!read_back->firstTextNotReadBack(text))
        return;
    const QPair<QString, QString> told = ActionTexts::fill(ActionTexts::TextNotReadBack, text);
    show_message(told.first, told.second);
}
