#include "fourscren.h"
#include "scan_addresses.h"
#include "screen_fit.h"
#include "simdevice.h"
#include "startup.h"
#include "text_only.h"
#include "user_config.h"
#include "vanto7356_workdata.h"
#include "vanto_widget.h"
#include "version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QHostAddress>
#include <QIcon>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {


struct Options {
    QCommandLineOption scan{QStringLiteral("scan-address"),
                            QStringLiteral("Also send discovery requests to ADDR, a device's address or a subnet "
                                           "broadcast address, for this run (repeatable)."),
                            QStringLiteral("ADDR")};
    QCommandLineOption scanPort{QStringLiteral("scan-port"),
                                QStringLiteral("Send discovery requests from UDP port N (default 7001), the port a "
                                               "firewall lets the answers in to."),
                                QStringLiteral("N"), QString::number(FourScren::DefaultScanPort)};
    QCommandLineOption demo{QStringLiteral("demo"),
                            QStringLiteral("Run a simulated device on 127.0.0.2 inside the tool and scan only "
                                           "that address; the user's configuration is left as it is.")};
    QCommandLineOption shot{QStringLiteral("screenshot"),
                            QStringLiteral("Once the first status report is shown, save the window to FILE and "
                                           "quit (exit code 1 if no report arrives in time)."),
                            QStringLiteral("FILE")};
    QCommandLineOption shotTimeout{QStringLiteral("screenshot-timeout"),
                                   QStringLiteral("How long --screenshot waits for a report (default 10000)."),
                                   QStringLiteral("MS"), QStringLiteral("10000")};
    QCommandLineOption verbose{QStringLiteral("verbose"),
                               QStringLiteral("Print every frame sent and every discovery datagram received "
                                              "(the debug output of qx7316.link and qx7316.scan).")};
};

void describe(QCommandLineParser &parser, const Options &options)
{
    // Also where the user's configuration lives (QSettings).
    QCoreApplication::setOrganizationName(QStringLiteral("QX7316"));
    QCoreApplication::setApplicationName(QStringLiteral("QUAD SPLIT Configuration"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
    parser.setApplicationDescription(QStringLiteral("Configuration tool for the QUAD SPLIT multiviewer."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({options.scan, options.scanPort, options.demo, options.shot, options.shotTimeout,
                       options.verbose});
}

// --help and --version print and leave; they need no display.
bool asksForTextOnly(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        for (const char *flag : {"-h", "--help", "-?", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], flag) == 0)
                return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    const Options options;
    if (asksForTextOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        describe(parser, options);
        return showTextOnly(parser, app);
    }

    Startup::prepareProcess();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    describe(parser, options);
    parser.process(app);
    // QT_LOGGING_RULES still has the last word.
    if (parser.isSet(options.verbose))
        QLoggingCategory::setFilterRules(QStringLiteral("qx7316.*.debug=true"));

    QList<QHostAddress> targets;
    for (const QString &text : parser.values(options.scan)) {
        // Read once, as four decimal numbers: the socket gets exactly these.
        const QHostAddress address = ScanAddresses::parse(text);
        if (address.isNull()) {
            std::fprintf(stderr, "Not a device or subnet broadcast address (four numbers 0-255 with dots): %s\n",
                         qPrintable(text));
            return 2;
        }
        targets << address;
    }

    bool portOk = false;
    const uint scanPort = parser.value(options.scanPort).toUInt(&portOk);
    if (!portOk || scanPort == 0 || scanPort > 65535) {
        std::fprintf(stderr, "Not a UDP port: %s\n", qPrintable(parser.value(options.scanPort)));
        return 2;
    }

    // A demo is no work on a device: the user's configuration stays as it was.
    if (parser.isSet(options.demo))
        UserConfig::setReadOnly(true);
    Startup::prepareApplication();
    QIcon icon;
    for (int size : {48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/qx7316_tool_%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    Vanto_Widget w;
    w.setConfirmActions(UserConfig::confirmActions());
    w.scanner()->setScanPort(quint16(scanPort));
    QPoint position;
    if (UserConfig::windowPosition(&position) && QGuiApplication::screenAt(position + QPoint(20, 20)))
        w.move(position);

    SimDevice *demoDevice = nullptr;
    if (parser.isSet(options.demo)) {
        SimDeviceOptions simOptions;
        simOptions.bindAddress = QHostAddress(QStringLiteral("127.0.0.2"));
        demoDevice = new SimDevice(simOptions, &w);
        QString error;
        if (!demoDevice->start(&error)) {
            std::fprintf(stderr, "Demo device: %s\n", qPrintable(error));
            return 1;
        }
        // Show what the simulated device hears, as its console program does.
        QObject::connect(demoDevice, &SimDevice::logLine, [](const QString &line) {
            std::printf("device: %s\n", qPrintable(line));
            std::fflush(stdout);
        });
        // The demo asks its own device only.
        w.scanner()->setScanTargets({simOptions.bindAddress});
    } else {
        w.addScanAddresses(targets);
    }

    const QString shotFile = parser.value(options.shot);
    bool timeoutOk = false;
    const int shotTimeoutMs = parser.value(options.shotTimeout).toInt(&timeoutOk);
    if (!timeoutOk || shotTimeoutMs <= 0) {
        std::fprintf(stderr, "Not a time in milliseconds: %s\n", qPrintable(parser.value(options.shotTimeout)));
        return 2;
    }
    if (!shotFile.isEmpty()) {
        // One picture only: later reports must not write the file again.
        auto shot = std::make_shared<QMetaObject::Connection>();
        // Queued, so the report has been put into the window before the grab.
        *shot = QObject::connect(w.dataLink(), &Vanto7356_workdata::on_signals_7356Data, &w, [&w, shotFile, shot] {
            QObject::disconnect(*shot);
            const bool saved = w.grab().save(shotFile);
            std::fprintf(saved ? stdout : stderr, saved ? "Screenshot written to %s\n" : "Cannot write %s\n",
                         qPrintable(shotFile));
            QApplication::exit(saved ? 0 : 1);
        }, Qt::QueuedConnection);
        QTimer::singleShot(shotTimeoutMs, &w, [shotTimeoutMs] {
            std::fprintf(stderr, "No device answered within %d ms: no screenshot written\n", shotTimeoutMs);
            QApplication::exit(1);
        });
    }

    // On a screen smaller than the window every control stays within reach.
    const QScreen *screen = QGuiApplication::screenAt(w.pos() + QPoint(20, 20));
    const ScreenFit fit(&w, (screen ? screen : QGuiApplication::primaryScreen())->availableGeometry());
    fit.shown()->show();
    if (demoDevice)
        QTimer::singleShot(0, w.findChild<QPushButton *>(QStringLiteral("btn_scan")), &QPushButton::click);
    else
        QTimer::singleShot(0, &w, &Vanto_Widget::scanAtStart);
    return app.exec();
}
