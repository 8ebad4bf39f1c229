#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "device_action.h"
#include "fourscren.h"
#include "input_guards.h"
#include "languages.h"
#include "look.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QListView>
#include <QSet>

static void initResources()
{
    // The images are compiled into a static library: register them explicitly.
    Q_INIT_RESOURCE(stylesheet);
}

Vanto_Widget::Vanto_Widget(QWidget *parent)
    : QWidget(parent), ui(new Ui::Vanto_Widget)
{
    initResources();
    ui->setupUi(this);
    build_rows();

    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(Look::WindowBackground);

    fourScren = new FourScren(this);
    connect(fourScren, &FourScren::sigend_datapack, this, &Vanto_Widget::show_dev_name);
    workdata = new Vanto7356_workdata(this);
    setup_read_back();

    normal_button_style = Look::NormalButton;
    active_button_style = Look::ActiveButton;
    const auto captions = findChildren<QLabel *>(QRegularExpression(QStringLiteral("^label_page")));
    for (QLabel *label : captions)
        label->setStyleSheet(Look::Caption);
    ui->label_language->setStyleSheet(Look::Caption);
    ui->label_version->setStyleSheet(Look::Caption);
    ui->label_version->setText(QString::fromUtf8(Languages::VersionEn));
    setup_preview();

    setup_look();

    ui->label_page6_setting->hide();
    ui->comboBox_page6_setting->hide();
    ui->btn_page6_apply_2->hide();

    setup_input_guards();

    device_action = new DeviceAction(this);
    connect(device_action, &DeviceAction::refused, this,
            [this](const QString &en, const QString &zh) { show_message(en, zh); });

    // A report spares the field the user is typing in (user_is_editing), but
    // sees its focus only: while a list, a dialog or another program holds
    // the keyboard, the typed text is put back as the user left it.
    connect(workdata, &Vanto7356_workdata::statusReport, this, [this](const StatusReport &report) {
        QLineEdit *typing = edit_end->unfinished();
        const QString typed = typing ? typing->text() : QString();
        apply_report(report);
        if (typing && typing->text() != typed) {
            typing->setText(typed);
            typing->setModified(true);
        }
    });

    setup_tab_order();
    setup_scanning();

    // Where the user left off: the language and the settings file's folder.
    ui->comboBox_language->setCurrentIndex(UserConfig::language());
    connect(ui->comboBox_language, qOverload<int>(&QComboBox::activated), this,
            [](int index) { UserConfig::setLanguage(index); });
    settings_folder = UserConfig::settingsFolder();
}

void Vanto_Widget::setup_input_guards()
{
    // The device keeps 16 characters of its name plus the closing zero, and
    // reports one byte per character of the name and of each UMD text. What
    // is refused while typing is said in the status line.
    auto guardText = [this](QLineEdit *edit, DeviceSettings::TextKind kind) {
        auto *validator = new DeviceTextValidator(kind, edit);
        connect(validator, &DeviceTextValidator::refused, this,
                [this](DeviceSettings::TextFault fault, const QString &characters) {
                    const QPair<QString, QString> texts = refusalMessage(fault, characters);
                    show_message(texts.first, texts.second);
                });
    };
    guardText(ui->lineEdit_page1_custom_name, DeviceSettings::TextKind::DeviceName);
    for (const InputRow &row : rows)
        guardText(row.umdText, DeviceSettings::TextKind::UmdText);

    // A typed text leaves only when the user ends its edit; the pages a
    // silence would grey out wait for that end (update_pages_enabled).
    edit_end = new UserEditEnd(this);
    edit_end->watch(ui->lineEdit_page1_custom_name);
    for (const InputRow &row : rows)
        edit_end->watch(row.umdText);
    connect(edit_end, &UserEditEnd::ended, this, &Vanto_Widget::update_pages_enabled);

    auto *wheelGuard = new WheelGuard(this);
    auto *browseKeys = new BrowseKeys(this);
    const auto lists = findChildren<QComboBox *>();
    for (QComboBox *list : lists) {
        WheelGuard::protect(list, wheelGuard);
        list->installEventFilter(browseKeys);
    }

    auto *enterClicks = new EnterClicks(this);
    for (QPushButton *button : navigation_buttons())
        button->installEventFilter(enterClicks);
}

namespace {

void appendInScreenOrder(QLayout *layout, QVector<QWidget *> &order);

void appendItem(QLayoutItem *item, QVector<QWidget *> &order)
{
    if (QWidget *widget = item->widget()) {
        if (qobject_cast<QGroupBox *>(widget) && widget->layout())
            appendInScreenOrder(widget->layout(), order);
        else if (widget->focusPolicy() & Qt::TabFocus)
            order << widget;
    } else if (QLayout *inner = item->layout()) {
        appendInScreenOrder(inner, order);
    }
}

// A page's widgets row by row, left to right, nested blocks in place.
void appendInScreenOrder(QLayout *layout, QVector<QWidget *> &order)
{
    auto *grid = qobject_cast<QGridLayout *>(layout);
    if (!grid) {
        for (int i = 0; i < layout->count(); ++i)
            appendItem(layout->itemAt(i), order);
        return;
    }
    QSet<QLayoutItem *> seen;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) {
            QLayoutItem *item = grid->itemAtPosition(r, c);
            if (item && !seen.contains(item)) {
                seen.insert(item);
                appendItem(item, order);
            }
        }
}

} // namespace

void Vanto_Widget::setup_tab_order()
{
    QVector<QWidget *> order{ui->btn_scan, ui->comboBox_devName, ui->comboBox_language};
    for (QPushButton *button : navigation_buttons())
        order << button;
    for (int page = 0; page < ui->stackedWidget->count(); ++page)
        appendInScreenOrder(ui->stackedWidget->widget(page)->layout(), order);
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

Vanto_Widget::~Vanto_Widget()
{
    // First, so that an action's pending step does not go on in a window
    // that is half gone (its open dialog is a child, closed below).
    delete device_action;
    if (testAttribute(Qt::WA_WState_ExplicitShowHide))
        UserConfig::setWindowPosition(pos());
    delete ui;
}

namespace {

// The form names each input's widgets alike but for the input number.
template <class T>
T *inputWidget(const QObject *window, const char *pattern, int n)
{
    T *found = window->findChild<T *>(QString::fromLatin1(pattern).arg(n));
    Q_ASSERT(found);
    return found;
}

} // namespace

void Vanto_Widget::build_rows()
{
    for (int n = 1; n <= int(rows.size()); ++n) {
        auto list = [this, n](const char *pattern) { return inputWidget<QComboBox>(this, pattern, n); };
        rows[size_t(n - 1)] = InputRow{
            list("comboBox_page3_umd_enable_%1"), list("comboBox_page3_position_%1"),
            list("comboBox_page3_text_color_%1"), list("comboBox_page3_background_color_%1"),
            inputWidget<QLineEdit>(this, "lineEdit_page3_content_%1", n),
            list("comboBox_page4_meter_enable_%1"), list("comboBox_page4_position_%1"),
            list("comboBox_page4_channel_%1"),
            list("comboBox_page5_status_enable_%1"), list("comboBox_page5_position_%1"),
            list("comboBox_page5_text_color_%1"), list("comboBox_page5_background_color_%1")};
    }
}

void Vanto_Widget::setup_preview()
{
    std::array<QuadPreview::Window, 4> windows;
    for (int n = 1; n <= int(windows.size()); ++n) {
        auto label = [this, n](const char *pattern) { return inputWidget<QLabel>(this, pattern, n); };
        windows[size_t(n - 1)] = QuadPreview::Window{inputWidget<QGroupBox>(this, "g_sdi%1", n),
                                                     label("label_umd_char%1"), label("label_osd_%1"),
                                                     label("label_audio_meter_%1")};
    }
    preview = std::make_unique<QuadPreview>(ui->groupBox, windows);
}

void Vanto_Widget::setup_look()
{
    ui->btn_scan->setStyleSheet(normal_button_style);
    for (QPushButton *button : navigation_buttons())
        button->setStyleSheet(normal_button_style);

    setup_navigation();

    list_combo_style = Look::ListCombo;
    auto *languageView = new QListView();
    ui->comboBox_language->view()->window()->setCursor(Qt::PointingHandCursor);
    ui->comboBox_language->setStyleSheet(list_combo_style);
    ui->comboBox_language->addItems({QStringLiteral("English"), QStringLiteral("中文")});
    ui->comboBox_language->setView(languageView);

    ui->comboBox_devName->setView(new QListView());
    ui->comboBox_devName->setStyleSheet(list_combo_style);

    page_combo_style = Look::PageCombo;
    const auto pageCombos = findChildren<QComboBox *>(QRegularExpression(QStringLiteral("^comboBox_page")));
    for (QComboBox *combo : pageCombos) {
        combo->setStyleSheet(page_combo_style);
        // The default popup draws its rows as menu items where the platform
        // style asks for a menu-like popup, and so ignores the item-view
        // colours of the style; a plain list view paints them.
        combo->setView(new QListView());
    }

    QComboBox *const longLists[] = {ui->comboBox_page2_output_format, ui->comboBox_page2_switch_source};
    for (QComboBox *combo : longLists)
        combo->setMaxVisibleItems(16);
    for (const InputRow &row : rows) {
        for (QComboBox *combo : {row.umdTextColor, row.umdBackgroundColor, row.statusTextColor,
                                 row.statusBackgroundColor})
            combo->setMaxVisibleItems(16);
    }

    line_edit_style = Look::LineEdit;
    const auto edits = findChildren<QLineEdit *>(QRegularExpression(QStringLiteral("^lineEdit_")));
    for (QLineEdit *edit : edits)
        edit->setStyleSheet(line_edit_style);

    ui->groupBox_2->setStyleSheet(Look::GroupBox);
    ui->groupBox_3->setStyleSheet(Look::GroupBox);
    ui->line->setStyleSheet(Look::Divider1);
    ui->line_2->setStyleSheet(Look::Divider2);

    for (QPushButton *button : {ui->btn_mode17, ui->btn_mode18, ui->btn_mode19, ui->btn_mode20})
        button->hide();

    show_main_panel(false);

    ui->comboBox_page2_output_format->addItems(ValueCodes::items(ValueCodes::OutputFormats));
    ui->comboBox_page2_switch_source->addItems(ValueCodes::items(ValueCodes::AudioSources));
    fill_output_lists(true);
    setup_mode_buttons();
    fill_overlay_lists(DeviceSettings::Overlay::Umd, true);
    for (int i = 0; i < 4; ++i)
        rows[size_t(i)].umdText->setText(QStringLiteral("SDI %1").arg(i + 1));
    fill_overlay_lists(DeviceSettings::Overlay::Meter, true);
    fill_overlay_lists(DeviceSettings::Overlay::Status, true);

    for (QPushButton *button : {ui->btn_page6_save_settings, ui->btn_page6_load_settings,
                                ui->btn_page6_save_to_custom1, ui->btn_page6_save_to_custom2,
                                ui->btn_page6_load_defaults, ui->btn_page6_apply, ui->btn_page6_apply_2})
        button->setStyleSheet(normal_button_style);
    fill_function_lists(true);
}

void Vanto_Widget::show_main_panel(bool visible)
{
    for (QPushButton *button : navigation_buttons())
        button->setVisible(visible);
    // The language can be chosen before any device is found.
    QWidget *const rest[] = {ui->groupBox, ui->stackedWidget, ui->label_version, ui->line_2};
    for (QWidget *widget : rest)
        widget->setVisible(visible);
}

bool Vanto_Widget::english() const
{
    return ui->comboBox_language->currentIndex() != 1;
}

void Vanto_Widget::show_message(const QString &englishText, const QString &chineseText)
{
    message_texts = {englishText, chineseText};
    ui->label_message->setText(english() ? englishText : chineseText);
}

void Vanto_Widget::show_message(const char *englishText, const char *chineseText)
{
    show_message(QString::fromUtf8(englishText), QString::fromUtf8(chineseText));
}

void Vanto_Widget::clear_message()
{
    show_message(QString(), QString());
}

QString Vanto_Widget::statusMessage() const
{
    return ui->label_message->text();
}

void Vanto_Widget::setup_read_back()
{
    read_back = new ReadBack(
        workdata, [this](const DeviceSettings::CliEntry &e) { return shown_value(e); }, this);
    read_back->setPollInterval(UserConfig::pollSeconds() * 1000);
    connect(read_back, &ReadBack::notAnswering, this,
            [this] { show_network_message(NetworkTexts::NotAnswering, workdata->deviceAddress()); });
}

void Vanto_Widget::setPollInterval(int ms) { read_back->setPollInterval(ms); }
void Vanto_Widget::setReadBackPause(int ms) { read_back->setPause(ms); }
bool Vanto_Widget::readBackDue() const { return read_back->due(); }
void Vanto_Widget::setReadBack(bool on) { read_back->setOn(on); }
void Vanto_Widget::ask_device() { read_back->askDevice(); }
QPair<QString, QString> Vanto_Widget::take_read_back(const StatusReport &report) { return read_back->take(report); }
void Vanto_Widget::forget_changes() { read_back->forget(); }
bool Vanto_Widget::user_is_editing(const QWidget *widget) const { return ReadBack::userIsEditing(widget); }

DeviceSettings::Value Vanto_Widget::shown_value(const DeviceSettings::CliEntry &e) const
{
    using DeviceSettings::GlobalId;
    if (e.column)
        return column_value(column_ui(e.column->id), e.input);
    if (e.global->id == GlobalId::Name)
        return DeviceSettings::Value{0, ui->lineEdit_page1_custom_name->text()};
    if (const QComboBox *list = global_list(e.global->id))
        return DeviceSettings::Value{list->currentIndex(), QString()};
    return DeviceSettings::Value{layout_mode, QString()};
}
