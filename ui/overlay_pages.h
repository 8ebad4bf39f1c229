#pragma once

#include <QObject>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

#include "device_settings.h"
#include "quad_preview.h"
#include "status_line.h"

class PageFill;
class QComboBox;
class QLineEdit;
class Vanto7356_workdata;

// The UMD, audio meter and status pages: four inputs, each with the same
// settings, as one table of columns. A change shows in the preview at once
// and goes to the device unless the pages are being filled.
class OverlayPages : public QObject
{
    Q_OBJECT

public:
    using Column = DeviceSettings::InputColumnId;

    // The widgets of one input on the three pages.
    struct InputRow {
        QComboBox *umdEnable, *umdPosition, *umdTextColor, *umdBackgroundColor;
        QLineEdit *umdText;
        QComboBox *meterEnable, *meterPosition, *meterChannel;
        QComboBox *statusEnable, *statusPosition, *statusTextColor, *statusBackgroundColor;
    };

    // The settings of one input, one row each: the link's column, its widget
    // in the row, and for a colour the one of the preview's label colours
    // it paints.
    struct ColumnUi {
        Column id;
        QComboBox *InputRow::*list; // null for the UMD text
        QLineEdit *InputRow::*text; // the UMD text only
        bool enables;               // turns its overlay's other controls on and off
        QuadPreview::Colour colour; // colour lists: what they paint in the preview
    };
    // In the order the language switch keeps the lists and the pages show them.
    static const QVector<ColumnUi> &columns();
    static const ColumnUi &column(Column id);

    // Whether the user's own edit of a typed text ended (not a focus the tool took).
    using EndedByUser = std::function<bool(const QLineEdit *)>;

    // `form` holds the pages' widgets, named as the window's form names them.
    OverlayPages(QObject *form, QuadPreview *preview, Vanto7356_workdata *link, const PageFill *fill,
                 EndedByUser endedByUser, QObject *parent = nullptr);

    // The handlers of the pages' lists and texts.
    void columnChanged(Column id, int input, int index);
    void umdTextFinished(int input);

    // What a column shows for one input, and putting a value there: a report
    // spares what the user is changing and a text the device cuts.
    DeviceSettings::Value value(const ColumnUi &c, int input) const;
    void put(const ColumnUi &c, int input, const DeviceSettings::Value &value);

    // One overlay's lists in the installed language (the selection is the caller's to keep).
    void fillLists(DeviceSettings::Overlay overlay);
    // Every list, in the table's order.
    QVector<QComboBox *> lists() const;
    // The four UMD texts as typed.
    std::array<QString, 4> umdTexts() const;
    const InputRow &row(int input) const { return m_rows[size_t(input)]; }

    // A widget the user is in the middle of changing: a focused, edited text,
    // or a list whose popup is open.
    static bool userIsEditing(const QWidget *widget);
    // A line edit takes a text only when it shows another one or the user
    // has edited it: setting the same text again costs a relayout.
    static void showText(QLineEdit *edit, const QString &text);

signals:
    // A status line to show.
    void message(const StatusLine::Message &text);

private:
    void tellTextNotReadBack(const QString &text);

    std::array<InputRow, 4> m_rows;
    QuadPreview *m_preview;
    Vanto7356_workdata *m_link;
    const PageFill *m_fill;
    EndedByUser m_endedByUser;
    bool m_toldTextNotReadBack = false;
};
