#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <memory>

#include "device_settings.h"
#include "overlay_pages.h"
#include "page_fill.h"
#include "settings_record.h"

class OutputPage;
class QButtonGroup;
class QComboBox;
class QPushButton;
class QuadPreview;
class QWidget;
class Vanto7356_workdata;

namespace Ui {
class Vanto_Widget;
}

// The settings pages as one: the row of page buttons, the pages, the
// preview, and what fills them all at once (a device's report, defaults or
// a file, the other language). While the tool fills them nothing is sent.
class SettingsPages : public QObject
{
    Q_OBJECT

public:
    // `window` holds the form's widgets (`form` set up on it).
    SettingsPages(Ui::Vanto_Widget *form, QWidget *window, Vanto7356_workdata *link,
                  OverlayPages::EndedByUser endedByUser, QObject *parent = nullptr);
    ~SettingsPages() override;

    OutputPage *output() const { return m_output; }
    OverlayPages *overlays() const { return m_overlays; }
    QuadPreview *preview() const { return m_preview.get(); }
    const PageFill &fill() const { return m_fill; }

    // STATUS, OUTPUT, UMD CHAR, AUDIO METER, OSD STAUS, FUNC: id = page index.
    static std::array<QPushButton *, 6> navigationButtons(const Ui::Vanto_Widget *form);
    // The page buttons as a group, id = page; a click is the window's to wire.
    QButtonGroup *pageButtons() const { return m_pageButtons; }
    // Shows page `index` and lights its button.
    void showPage(int index);

    // Whether a setting's change was made after the report left the device,
    // by its command-line key: such a setting stays as the user made it.
    using Held = std::function<bool(const QString &key)>;
    // A device's report into every page.
    void applyReport(const StatusReport &report, const Held &held);
    // Defaults or a file into the pages, in the file's order, to be sent whole.
    void load(const SettingsRecord &record);
    // Every list in the installed language, each keeping its selection.
    void retranslate();

    // What the pages show for one setting, and for all of them.
    DeviceSettings::Value shownValue(const DeviceSettings::CliEntry &e) const;
    SettingsRecord shownRecord() const;
    // The list of a global setting; null for the layout and the name.
    QComboBox *globalList(DeviceSettings::GlobalId id) const;
    // Each window's caption as its input's text, or the input a layout names.
    void showCaptions();
    // The device name's edit ended: a name the user changed goes out.
    void deviceNameFinished();

signals:
    // The status page was chosen: its values should be fresh.
    void statusPageShown();
    // A status line to show.
    void message(const StatusLine::Message &text);

private:
    void fillFunctionLists();

    Ui::Vanto_Widget *m_form;
    QWidget *m_window;
    PageFill m_fill;
    std::unique_ptr<QuadPreview> m_preview; // the only code that touches the preview's widgets
    OutputPage *m_output;
    OverlayPages *m_overlays;
    QButtonGroup *m_pageButtons;
    Vanto7356_workdata *m_link;
    OverlayPages::EndedByUser m_endedByUser;
};
