#pragma once

#include <QIcon>
#include <QObject>
#include <array>

#include "value_codes.h"

class PageFill;
class QButtonGroup;
class QuadPreview;
class Vanto7356_workdata;

namespace Ui {
class Vanto_Widget;
}

// The output page: output format, audio source, the border's switch and
// colour, and the twenty layout buttons. A change shows in the preview at
// once and goes to the device unless the pages are being filled.
class OutputPage : public QObject
{
    Q_OBJECT

public:
    OutputPage(Ui::Vanto_Widget *form, QuadPreview *preview, Vanto7356_workdata *link, const PageFill *fill,
               QObject *parent = nullptr);

    // The handlers of the page's lists and of the layout buttons.
    void outputFormatChanged(int index);
    void audioSourceChanged(int index);
    void borderColourChanged(int index);
    void borderEnableChanged(int index);
    void layoutChosen(int id);

    // The border switch as shown, without sending it.
    void showBorderEnable(int index);
    // The twenty buttons, id = layout; a click is the window's to wire.
    QButtonGroup *layoutButtons() const { return m_layoutButtons; }
    // The layout shown (0 to 19).
    int layout() const { return m_layout; }
    // The border lists and the buttons' tooltips in the installed language.
    void fillLists();

    static constexpr int FirstExtraLayout = 16; // layouts 17 to 20

private:
    void showLayoutButtons(int on);
    void nameLayoutButtons();
    const QIcon &layoutIcon(int id, bool lit);

    Ui::Vanto_Widget *m_form;
    QuadPreview *m_preview;
    Vanto7356_workdata *m_link;
    const PageFill *m_fill;
    QButtonGroup *m_layoutButtons;
    std::array<std::array<QIcon, 2>, ValueCodes::LayoutModeCount> m_icons; // off, on; read when first shown
    int m_layout = 0;
};
