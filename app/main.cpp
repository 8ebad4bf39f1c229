#include "fourscren.h"
#include "look.h"
#include "simdevice.h"
#include "vanto7356_workdata.h"
#include "vanto_widget.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QHostAddress>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUAD SPLIT Configuration"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.2.9"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configuration tool for the QUAD SPLIT multiviewer."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption scanOption(QStringLiteral("scan-address"),
        QStringLiteral("Send discovery requests to ADDR instead of the broadcast address (repeatable)."),
        QStringLiteral("ADDR"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
        QStringLiteral("Run a simulated device on 127.0.0.2 inside the tool and scan only that address."));
    const QCommandLineOption shotOption(QStringLiteral("screenshot"),
        QStringLiteral("Once the first status report is shown, save the window to FILE and quit."),
        QStringLiteral("FILE"));
    parser.addOptions({scanOption, demoOption, shotOption});
    parser.process(app);

    QList<QHostAddress> targets;
    for (const QString &text : parser.values(scanOption)) {
        const QHostAddress address(text);
        if (address.protocol() != QAbstractSocket::IPv4Protocol) {
            std::fprintf(stderr, "Not an IPv4 address: %s\n", qPrintable(text));
            return 2;
        }
        targets << address;
    }

    Vanto_Widget w;

    SimDevice *demoDevice = nullptr;
    if (parser.isSet(demoOption)) {
        SimDeviceOptions options;
        options.bindAddress = QHostAddress(QStringLiteral("127.0.0.2"));
        demoDevice = new SimDevice(options, &w);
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
        targets = {options.bindAddress};
    }
    if (!targets.isEmpty())
        w.scanner()->setScanTargets(targets);

    const QString shotFile = parser.value(shotOption);
    if (!shotFile.isEmpty()) {
        // Queued, so the report has been put into the window before the grab.
        QObject::connect(w.dataLink(), &Vanto7356_workdata::on_signals_7356Data, &w, [&w, shotFile] {
            const bool saved = w.grab().save(shotFile);
            std::fprintf(saved ? stdout : stderr, saved ? "Screenshot written to %s\n" : "Cannot write %s\n",
                         qPrintable(shotFile));
            QApplication::exit(saved ? 0 : 1);
        }, Qt::QueuedConnection);
    }

    Look::installFontSubstitutes();
    QFont font = QApplication::font();
    font.setPointSize(8);
    font.setFamily(QStringLiteral("Microsoft YaHei"));
    QApplication::setFont(font);

    w.show();
    if (demoDevice)
        QTimer::singleShot(0, w.findChild<QPushButton *>(QStringLiteral("btn_scan")), &QPushButton::click);
    return app.exec();
}
