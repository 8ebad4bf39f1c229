#include "settings_pages.h"
#include "ui_vanto_widget.h"

#include "languages.h"
#include "look.h"
#include "output_page.h"
#include "quad_preview.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QButtonGroup>
#include <QListView>
#include <QRegularExpression>

namespace {

// The form names each input's widgets alike but for the input number.
template <class T>
T *windowWidget(const QObject *window, const char *pattern, int n)
{
    T *found = window->findChild<T *>(QString::fromLatin1(pattern).arg(n));
    Q_ASSERT(found);
    return found;
}

std::unique_ptr<QuadPreview> makePreview(Ui::Vanto_Widget *form, const QObject *window)
{
    std::array<QuadPreview::Window, 4> windows;
    for (int n = 1; n <= int(windows.size()); ++n) {
        auto label = [window, n](const char *pattern) { return windowWidget<QLabel>(window, pattern, n); };
        windows[size_t(n - 1)] = QuadPreview::Window{windowWidget<QGroupBox>(window, "g_sdi%1", n),
                                                     label("label_umd_char%1"), label("label_osd_%1"),
                                                     label("label_audio_meter_%1")};
    }
    return std::make_unique<QuadPreview>(form->groupBox, windows);
}

// The default popup draws its rows as menu items where the platform style
// asks for a menu-like popup, and so ignores the item-view colours of the
// style; a plain list view paints them. Each list gets its view when it
// first shows: made for every list at once, the views cost the start more
// than the rest of the window together.
class ListViewOnShow : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *list = static_cast<QComboBox *>(watched);
            list->removeEventFilter(this);
            list->setView(new QListView());
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

SettingsPages::SettingsPages(Ui::Vanto_Widget *form, QWidget *window, Vanto7356_workdata *link,
                             OverlayPages::EndedByUser endedByUser, QObject *parent)
    : QObject(parent), m_form(form), m_window(window), m_preview(makePreview(form, window)),
      m_output(new OutputPage(form, m_preview.get(), link, &m_fill, this)),
      m_overlays(new OverlayPages(window, m_preview.get(), link, &m_fill, endedByUser, this)),
      m_pageButtons(new QButtonGroup(this)), m_link(link), m_endedByUser(std::move(endedByUser))
{
    auto *viewOnShow = new ListViewOnShow(this);
    const auto lists = window->findChildren<QComboBox *>(QRegularExpression(QStringLiteral("^comboBox_page")));
    for (QComboBox *list : lists) {
        list->setStyleSheet(Look::PageCombo);
        // Its width follows the texts of the language switched to, not those
        // it was first shown with.
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        list->installEventFilter(viewOnShow);
    }
    connect(m_overlays, &OverlayPages::message, this, &SettingsPages::message);
    const auto buttons = navigationButtons(form);
    for (int id = 0; id < int(buttons.size()); ++id)
        m_pageButtons->addButton(buttons[size_t(id)], id);
    showPage(0);
    fillFunctionLists();
}

SettingsPages::~SettingsPages() = default;

std::array<QPushButton *, 6> SettingsPages::navigationButtons(const Ui::Vanto_Widget *form)
{
    return {form->btn_status, form->btn_scaling, form->btn_overlay, form->btn_audio_meter, form->btn_staus_display,
            form->btn_func};
}

void SettingsPages::showPage(int index)
{
    const auto buttons = navigationButtons(m_form);
    for (int id = 0; id < int(buttons.size()); ++id)
        Look::restyle(buttons[size_t(id)], QString::fromLatin1(id == index ? Look::ActiveButton : Look::NormalButton));
    // The status page always shows fresh values.
    if (index == 0)
        emit statusPageShown();
    m_form->stackedWidget->setCurrentIndex(index);
}

void SettingsPages::applyReport(const StatusReport &report, const Held &held)
{
    const SettingsRecord &r = report.record;
    using DeviceSettings::GlobalId;
    auto heldGlobal = [&held](GlobalId id) { return held(QString::fromLatin1(DeviceSettings::global(id).cliKey)); };

    const PageFill::Scope applying(m_fill, PageFill::Report);
    // The preview's sheets are set once, as they stand at the end: a report
    // changing both colours of a label, or the border's colour and switch,
    // would otherwise restyle the same widgets twice.
    m_preview->beginBatch();
    if (!OverlayPages::userIsEditing(m_form->lineEdit_page1_custom_name) && !heldGlobal(GlobalId::Name))
        OverlayPages::showText(m_form->lineEdit_page1_custom_name, ValueCodes::displayName(r.deviceName));
    OverlayPages::showText(m_form->lineEdit_page1_firmware_version, report.firmwareText());
    if (!heldGlobal(GlobalId::OutputFormat))
        m_form->comboBox_page2_output_format->setCurrentIndex(r.outputFormat);
    OverlayPages::showText(m_form->lineEdit_page1_output_status, m_form->comboBox_page2_output_format->currentText());
    if (!heldGlobal(GlobalId::BorderColor))
        m_form->comboBox_page2_border_color->setCurrentIndex(r.borderColor);
    if (!heldGlobal(GlobalId::Layout))
        m_output->layoutChosen(r.layoutMode);
    if (!heldGlobal(GlobalId::BorderEnable))
        m_output->showBorderEnable(r.borderEnable);
    if (!heldGlobal(GlobalId::CharacterSize))
        m_form->comboBox_page6_character_size->setCurrentIndex(r.characterSize);
    // One pass per input: the lists of different pages do not affect each other.
    for (int i = 0; i < ValueCodes::InputCount; ++i) {
        for (const OverlayPages::ColumnUi &c : OverlayPages::columns()) {
            const DeviceSettings::InputColumn &link = DeviceSettings::column(c.id);
            if (held(link.cliKeyFor(i)))
                continue;
            DeviceSettings::Value value = link.get(r, i);
            if (link.fromReport)
                value.index = link.fromReport(quint8(value.index));
            m_overlays->put(c, i, value);
        }
    }
    if (!heldGlobal(GlobalId::AudioSource))
        m_form->comboBox_page2_switch_source->setCurrentIndex(report.audioSource);
    showCaptions();
    m_preview->endBatch();
}

// In the file's order, the custom name after the output settings. The
// change handlers run as for a user's change; the fill keeps them quiet.
void SettingsPages::load(const SettingsRecord &record)
{
    const PageFill::Scope loading(m_fill, PageFill::Loading);
    bool nameShown = false;
    for (const DeviceSettings::FileEntry &entry : DeviceSettings::fileEntries()) {
        const DeviceSettings::Value value = entry.get(record);
        if (entry.column) {
            if (!nameShown) {
                m_form->lineEdit_page1_custom_name->setText(QStringLiteral("QUAD SPLIT"));
                nameShown = true;
            }
            m_overlays->put(OverlayPages::column(entry.column->id), entry.input, value);
        } else if (QComboBox *list = globalList(entry.global->id)) {
            list->setCurrentIndex(value.index);
        } else {
            m_output->layoutChosen(value.index & 0xFF);
        }
    }
    showCaptions();
}

void SettingsPages::showCaptions()
{
    m_preview->showCaptions(m_overlays->umdTexts(), m_output->layout());
}

void SettingsPages::retranslate()
{
    const PageFill::Scope switching(m_fill, PageFill::Language);
    QVector<QComboBox *> boxes{m_form->comboBox_page2_border_enable, m_form->comboBox_page2_border_color};
    boxes << m_overlays->lists() << m_form->comboBox_page6_character_size << m_form->comboBox_page6_setting;
    QVector<int> kept;
    for (QComboBox *box : std::as_const(boxes))
        kept << box->currentIndex();

    m_output->fillLists();
    for (const auto overlay : {DeviceSettings::Overlay::Umd, DeviceSettings::Overlay::Meter,
                               DeviceSettings::Overlay::Status})
        m_overlays->fillLists(overlay);
    fillFunctionLists();

    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setCurrentIndex(kept[i]);
}

void SettingsPages::fillFunctionLists()
{
    m_form->comboBox_page6_character_size->clear();
    m_form->comboBox_page6_setting->clear();
    m_form->comboBox_page6_character_size->addItems(Languages::items(ValueCodes::items(ValueCodes::CharacterSizes)));
    m_form->comboBox_page6_setting->addItems(Languages::items(ValueCodes::items(ValueCodes::ApplyModes)));
}

QComboBox *SettingsPages::globalList(DeviceSettings::GlobalId id) const
{
    using G = DeviceSettings::GlobalId;
    switch (id) {
    case G::OutputFormat: return m_form->comboBox_page2_output_format;
    case G::BorderColor: return m_form->comboBox_page2_border_color;
    case G::BorderEnable: return m_form->comboBox_page2_border_enable;
    case G::CharacterSize: return m_form->comboBox_page6_character_size;
    case G::AudioSource: return m_form->comboBox_page2_switch_source;
    case G::Layout:
    case G::Name: break;
    }
    return nullptr;
}

DeviceSettings::Value SettingsPages::shownValue(const DeviceSettings::CliEntry &e) const
{
    if (e.column)
        return m_overlays->value(OverlayPages::column(e.column->id), e.input);
    if (e.global->id == DeviceSettings::GlobalId::Name)
        return DeviceSettings::Value{0, m_form->lineEdit_page1_custom_name->text()};
    if (const QComboBox *list = globalList(e.global->id))
        return DeviceSettings::Value{list->currentIndex(), QString()};
    return DeviceSettings::Value{m_output->layout(), QString()};
}

SettingsRecord SettingsPages::shownRecord() const
{
    SettingsRecord r;
    for (const DeviceSettings::GlobalSetting &g : DeviceSettings::globalSettings()) {
        if (!g.field)
            continue;
        const QComboBox *list = globalList(g.id);
        r.*g.field = list ? list->currentIndex() : m_output->layout();
    }
    for (int i = 0; i < ValueCodes::InputCount; ++i)
        for (const OverlayPages::ColumnUi &c : OverlayPages::columns())
            DeviceSettings::column(c.id).set(r, i, m_overlays->value(c, i));
    return r;
}

void SettingsPages::deviceNameFinished()
{
    // Only a name the user changed goes out: merely leaving the field must
    // not rename the device (to "QUAD SPLIT", say, or a name it reported
    // longer than the field lets anyone type). Nor one that discovery could
    // not find the device by again. Nor one whose edit the tool, not the
    // user, ended by taking the focus: it stays in the field.
    QLineEdit *field = m_form->lineEdit_page1_custom_name;
    const QString text = field->text();
    if (!m_endedByUser(field) || !field->isModified() || !DeviceSettings::checkDeviceName(text, nullptr))
        return;
    quint8 block[100] = {};
    const QByteArray latin = text.toLatin1();
    std::copy(latin.cbegin(), latin.cend(), block);
    if (m_fill.textMaySend()) {
        m_link->send_custom_name(block, latin.size() + 1);
        field->setModified(false);
    }
}
