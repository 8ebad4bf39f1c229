#include "vanto_widget.h"
#include "ui_vanto_widget.h"

#include "device_action.h"
#include "device_list.h"
#include "fourscren.h"
#include "input_guards.h"
#include "language_switch.h"
#include "languages.h"
#include "look.h"
#include "tab_order.h"
#include "output_page.h"
#include "settings_pages.h"
#include "status_line.h"
#include "value_codes.h"
#include "vanto7356_workdata.h"
#include "version.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHostAddress>
#include <QListView>
#include <QSet>

static void initResources()
{
    // The images are compiled into a static library: register them explicitly.
    Q_INIT_RESOURCE(stylesheet);
}

Vanto_Widget::Vanto_Widget(QWidget *parent)
    : QWidget(parent), ui(new Ui::Vanto_Widget), language_switch(new LanguageSwitch(this))
{
    initResources();
    ui->setupUi(this);
    status_line = new StatusLine(ui->label_message, this);

    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(Look::WindowBackground);

    fourScren = new FourScren(this);
    connect(fourScren, &FourScren::sigend_datapack, this, &Vanto_Widget::show_dev_name);
    workdata = new Vanto7356_workdata(this);
    setup_read_back();
    setup_actions(); // before the lists are filled: the function page's list speaks to it

    const auto captions = findChildren<QLabel *>(QRegularExpression(QStringLiteral("^label_page")));
    for (QLabel *label : captions)
        label->setStyleSheet(Look::Caption);
    ui->label_language->setStyleSheet(Look::Caption);
    ui->label_version->setStyleSheet(Look::Caption);
    ui->label_version->setText(tr("Version:") + QLatin1String(QX_VERSION));

    setup_look();

    ui->label_page6_setting->hide();
    ui->comboBox_page6_setting->hide();
    ui->btn_page6_apply_2->hide();

    setup_input_guards();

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
    setup_device_list();

    // Where the user left off: the language (the settings file's folder is
    // the file actions' own).
    ui->comboBox_language->setCurrentIndex(UserConfig::language());
    connect(ui->comboBox_language, qOverload<int>(&QComboBox::activated), this,
            [](int index) { UserConfig::setLanguage(index); });
}

void Vanto_Widget::setup_actions()
{
    DeviceAction::Window window;
    window.widget = this;
    window.tell = [this](const StatusLine::Message &line) { status_line->show(line); };
    window.listedAddresses = [this] { return device_list->addresses(); };
    window.listedName = [this](const QString &address) { return device_list->nameAt(address); };
    window.askDevice = [this] { ask_device(); };
    window.deviceSilent = [this] { return device_list->silent(); };
    window.shownRecord = [this] { return device_shown; };
    window.shownFirmware = [this] { return device_firmware; };
    window.widgetsRecord = [this] { return pages->shownRecord(); };
    // Nothing of it is sent list by list (the pages hold back while they
    // load): the action sends it whole.
    window.showRecord = [this](const SettingsRecord &record) { put_settings(record); };
    window.recordButton = ui->btn_page6_apply_2;
    device_action = new DeviceAction(workdata, window, this);
    // Children of the runner: they go with it, first of all (see the destructor).
    device_actions = new WholeDeviceActions(
        device_action,
        {ui->btn_page6_load_defaults, ui->btn_page6_save_to_custom1, ui->btn_page6_save_to_custom2,
         ui->btn_page6_apply, ui->btn_page6_apply_2, ui->lineEdit_page6_ip_address, ui->lineEdit_page6_subnet_mask,
         ui->lineEdit_page6_gateway},
        [this](const QString &from, const QString &to) { relabel_moved_device(from, to); }, device_action);
    file_actions = new SettingsFileActions(device_action, ui->btn_page6_save_settings, ui->btn_page6_load_settings,
                                           device_action);
}

// The device answers at its new address: the list names it there, and the
// next start looks for it there.
void Vanto_Widget::relabel_moved_device(const QString &from, const QString &to) { device_list->deviceMoved(from, to); }

void Vanto_Widget::setActionTimes(int faceMs, int replyMs)
{
    DeviceAction::Times times = device_action->times();
    times.faceMs = faceMs;
    times.replyMs = replyMs;
    device_action->setTimes(times);
}

void Vanto_Widget::on_comboBox_page6_character_size_currentIndexChanged(int index)
{
    if (listMaySend())
        workdata->send_character_size(quint8(index));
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
                    status_line->show([fault, characters] { return refusalMessage(fault, characters); });
                });
    };
    guardText(ui->lineEdit_page1_custom_name, DeviceSettings::TextKind::DeviceName);
    for (int i = 0; i < ValueCodes::InputCount; ++i)
        guardText(pages->overlays()->row(i).umdText, DeviceSettings::TextKind::UmdText);

    // A typed text leaves only when the user ends its edit; the pages a
    // silence would grey out wait for that end (update_pages_enabled).
    edit_end = new UserEditEnd(this);
    edit_end->watch(ui->lineEdit_page1_custom_name);
    for (int i = 0; i < ValueCodes::InputCount; ++i)
        edit_end->watch(pages->overlays()->row(i).umdText);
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

void Vanto_Widget::setup_tab_order()
{
    QVector<QWidget *> order{ui->btn_scan, ui->comboBox_devName, ui->comboBox_language};
    for (QPushButton *button : navigation_buttons())
        order << button;
    for (int page = 0; page < ui->stackedWidget->count(); ++page)
        TabOrder::appendInScreenOrder(ui->stackedWidget->widget(page)->layout(), order);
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

void Vanto_Widget::setup_look()
{
    ui->btn_scan->setStyleSheet(Look::NormalButton);
    for (QPushButton *button : navigation_buttons())
        button->setStyleSheet(Look::NormalButton);

    auto *languageView = new QListView();
    ui->comboBox_language->view()->window()->setCursor(Qt::PointingHandCursor);
    ui->comboBox_language->setStyleSheet(Look::ListCombo);
    ui->comboBox_language->setView(languageView);

    ui->comboBox_devName->setView(new QListView());
    ui->comboBox_devName->setStyleSheet(Look::ListCombo);

    const auto edits = findChildren<QLineEdit *>(QRegularExpression(QStringLiteral("^lineEdit_")));
    for (QLineEdit *edit : edits)
        edit->setStyleSheet(Look::LineEdit);

    ui->groupBox_2->setStyleSheet(Look::GroupBox);
    ui->groupBox_3->setStyleSheet(Look::GroupBox);
    ui->line->setStyleSheet(Look::Divider1);
    ui->line_2->setStyleSheet(Look::Divider2);

    show_main_panel(false);

    pages = new SettingsPages(ui, this, workdata, [this](const QLineEdit *edit) { return edit_end->endedByUser(edit); },
                              this);
    connect(pages->pageButtons(), &QButtonGroup::idClicked, this, &Vanto_Widget::btnGrp_clicked);
    connect(pages->output()->layoutButtons(), &QButtonGroup::idClicked, this, &Vanto_Widget::btnGrpMode_clicked);
    connect(pages, &SettingsPages::statusPageShown, this, &Vanto_Widget::ask_device);
    connect(pages, &SettingsPages::message, status_line, &StatusLine::show);
    // The first language switch (English) comes with the list's items.
    for (const Languages::Language &language : Languages::List)
        ui->comboBox_language->addItem(QString::fromUtf8(language.name));

    for (QPushButton *button : {ui->btn_page6_save_settings, ui->btn_page6_load_settings,
                                ui->btn_page6_save_to_custom1, ui->btn_page6_save_to_custom2,
                                ui->btn_page6_load_defaults, ui->btn_page6_apply, ui->btn_page6_apply_2})
        button->setStyleSheet(Look::NormalButton);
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

QString Vanto_Widget::statusMessage() const { return status_line->text(); }

// ---------------------------------------------------------------- the device list

// What the device list says reaches the other parts.
void Vanto_Widget::setup_device_list()
{
    device_list = new DeviceList(fourScren, workdata, ui->comboBox_devName, ui->btn_scan, status_line,
                                 [this] { return moving_from(); }, this);
    connect(device_list, &DeviceList::switchingDevice, this, [this] {
        // What the last device reported and any search for it end here.
        device_shown.reset();
        stop_following_move();
        forget_changes();
    });
    connect(device_list, &DeviceList::deviceSelected, this, &Vanto_Widget::ask_device);
    connect(device_list, &DeviceList::deviceSelected, device_actions, &WholeDeviceActions::showAddress);
    connect(device_list, &DeviceList::readNeeded, this, &Vanto_Widget::ask_device);
    connect(device_list, &DeviceList::answeringChanged, this, &Vanto_Widget::update_pages_enabled);
    connect(device_list, &DeviceList::deviceShown, this, [this] { show_main_panel(true); });
    update_pages_enabled();
}

// A copy that cannot receive the device's reports would show values the
// device never confirmed: its pages stay disabled, and nothing is sent.
void Vanto_Widget::update_pages_enabled()
{
    const bool hears = workdata->hearsReports();
    const bool answers = device_list->answering();
    // Disabling would take the focus from a field the user is typing in, and
    // with it the edit: the field stays as it is through a brief silence,
    // and the pages go grey once the user has ended the edit.
    if (!(hears && answers) && edit_end->unfinished())
        return;
    ui->stackedWidget->setEnabled(hears && answers);
}

void Vanto_Widget::on_btn_scan_clicked() { device_list->scan(); }
void Vanto_Widget::show_dev_name() { device_list->scanAnswered(); }
void Vanto_Widget::on_comboBox_devName_currentTextChanged(const QString &) {}
void Vanto_Widget::on_comboBox_devName_currentIndexChanged(int index) { device_list->choose(index); }
void Vanto_Widget::scanAtStart() { device_list->scanAtStart(); }
void Vanto_Widget::addScanAddresses(const QList<QHostAddress> &addresses) { device_list->addScanAddresses(addresses); }
QStringList Vanto_Widget::rememberedScanAddresses() const { return device_list->rememberedScanAddresses(); }
void Vanto_Widget::device_reported(const QString &reportedName) { device_list->deviceReported(reportedName); }
void Vanto_Widget::show_network_message(const char *source, const QString &arg, bool withPortProblem)
{
    device_list->showNetworkMessage(source, arg, withPortProblem);
}

// ---------------------------------------------------------------- the pages

// The form's lists fill while the pages are being made, before `pages` is
// set: their handlers then have nothing to do yet.
void Vanto_Widget::btnGrp_clicked(uint8_t idx) { pages->showPage(idx); }
void Vanto_Widget::btnGrpMode_clicked(uint8_t idx) { pages->output()->layoutChosen(idx); }
void Vanto_Widget::on_comboBox_page2_output_format_currentIndexChanged(int index) { if (pages) pages->output()->outputFormatChanged(index); }
void Vanto_Widget::on_comboBox_page2_switch_source_currentIndexChanged(int index) { if (pages) pages->output()->audioSourceChanged(index); }
void Vanto_Widget::on_comboBox_page2_border_color_currentIndexChanged(int index) { if (pages) pages->output()->borderColourChanged(index); }
void Vanto_Widget::on_comboBox_page2_border_enable_currentIndexChanged(int index) { if (pages) pages->output()->borderEnableChanged(index); }
void Vanto_Widget::columnChanged(Column id, int i, int index) { if (pages) pages->overlays()->columnChanged(id, i, index); }
void Vanto_Widget::umdTextFinished(int i) { if (pages) pages->overlays()->umdTextFinished(i); }
void Vanto_Widget::on_lineEdit_page1_custom_name_editingFinished() { pages->deviceNameFinished(); }

void Vanto_Widget::on_comboBox_language_currentIndexChanged(int index) { set_language(index); }

void Vanto_Widget::set_language(int index)
{
    if (index < 0 || index >= int(std::size(Languages::List)))
        return;
    language_switch->use(QString::fromLatin1(Languages::List[index].locale));
    // Qt posts the news of a new catalogue; the window shows it at once.
    retranslate();
}

void Vanto_Widget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && pages)
        retranslate();
    QWidget::changeEvent(event);
}

void Vanto_Widget::retranslate()
{
    ui->retranslateUi(this);
    ui->label_version->setText(tr("Version:") + QLatin1String(QX_VERSION));
    pages->retranslate();
    status_line->retranslate();
    if (device_list) // the list's first items come before it
        device_list->refreshItems();
}

void Vanto_Widget::reading_device_information(QByteArray data)
{
    // A report too short to hold every field is not applied at all.
    if (const std::optional<StatusReport> report = StatusReport::fromFrame(data))
        apply_report(*report);
}

// The link decodes each report once (statusReport); this applies it.
void Vanto_Widget::apply_report(const StatusReport &report)
{
    // Defaults or a file are going into the widgets to be sent: the device's
    // answer to what is sent then shows its state.
    if (pages->fill().is(PageFill::Loading))
        return;
    // A change not yet read back stays as the user made it: this report may
    // have left the device before the change arrived there.
    auto held = [this](const QString &key) { return read_back->holds(key); };
    const StatusLine::Message outcome = take_read_back(report);
    pages->applyReport(report, held);
    const SettingsRecord &r = report.record;
    device_shown = DeviceSettings::shownRecord(r);
    device_firmware = report.firmwareText();
    moved_device_answered();
    device_reported(r.deviceName);
    if (outcome)
        status_line->show(outcome);
}

std::array<QPushButton *, 6> Vanto_Widget::navigation_buttons() const { return SettingsPages::navigationButtons(ui); }
bool Vanto_Widget::listMaySend() const { return pages && pages->fill().listMaySend(); }
void Vanto_Widget::put_settings(const SettingsRecord &record) { pages->load(record); }

void Vanto_Widget::setup_read_back()
{
    read_back = new ReadBack(
        workdata, [this](const DeviceSettings::CliEntry &e) { return shown_value(e); }, this);
    read_back->setPollInterval(UserConfig::pollSeconds() * 1000);
    read_back->setStatusLine(status_line);
    connect(read_back, &ReadBack::notConfirmed, status_line, &StatusLine::show);
    // The pages show what the device last reported, not the change it did not confirm.
    connect(read_back, &ReadBack::showLastReport, this,
            [this](const StatusReport &last) { pages->applyReport(last, [](const QString &) { return false; }); });
}

void Vanto_Widget::setPollInterval(int ms) { read_back->setPollInterval(ms); }
void Vanto_Widget::setReadBackPause(int ms) { read_back->setPause(ms); }
bool Vanto_Widget::readBackDue() const { return read_back->due(); }
void Vanto_Widget::setReadBack(bool on) { read_back->setOn(on); }
void Vanto_Widget::ask_device() { read_back->askDevice(); }
StatusLine::Message Vanto_Widget::take_read_back(const StatusReport &report) { return read_back->take(report); }
void Vanto_Widget::forget_changes() { read_back->forget(); }

DeviceSettings::Value Vanto_Widget::shown_value(const DeviceSettings::CliEntry &e) const { return pages->shownValue(e); }
