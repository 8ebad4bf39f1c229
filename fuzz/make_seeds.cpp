// Writes the seed corpora of the fuzz targets: valid frames of every kind,
// from the real builders and the simulator, and a settings file saved by the
// real window. Run after a change of the protocol or the file layout:
//   make_seeds <source>/fuzz/corpus

#include "fourscren.h"
#include "report_relay.h"
#include "frame_codec.h"
#include "settings_record.h"
#include "simdevice.h"
#include "value_codes.h"
#include "vanto_widget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace ValueCodes;

namespace {

// Set once in main before the first seed function runs. It may be a relative path, so it holds
// only while the current folder is the one the program was started in.
QString root;

// Creates the target's folder when needed and replaces a file of the same name, so a rerun
// refreshes the corpus in place. A file that cannot be opened or takes too few bytes ends the
// program with status 1.
void write(const QString &target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(root + QLatin1Char('/') + target);
    QFile file(root + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Copies the bytes, so the result outlives the caller's stack buffer.
QByteArray bytesOf(const quint8 *buf, quint16 length)
{
    return QByteArray(reinterpret_cast<const char *>(buf), length);
}

// The builder is told the size of the buffer and returns the length of the frame, and only that
// many bytes are kept.
QByteArray frame(int id4, int id5, int code, const QByteArray &block = QByteArray())
{
    quint8 buf[512] = {};
    return bytesOf(buf, FrameCodec::buildBlockFrame(buf, id4, id5, code,
                                                    reinterpret_cast<const quint8 *>(block.constData()),
                                                    block.size(), sizeof buf));
}

QByteArray command(int code, const QByteArray &params = QByteArray())
{
    return frame(DeviceId4, DeviceId5, code, params);
}

// A chunk as the targets read it: [flags] length bytes. A longer datagram is
// cut into chunks joined by flag bit 1 (the data object target's "more").
QByteArray chunk(const QByteArray &bytes, int flags = -1)
{
    // With flags 0, 300 bytes become 02 FF and 255 bytes, then 00 2D and the last 45. With the
    // default of -1 no flag byte is written, and nothing marks the pieces as belonging together.
    // The loop tests at its end, so empty input still gives one chunk of length 0.
    QByteArray out;
    QByteArray rest = bytes;
    do {
        const QByteArray part = rest.left(255);
        // Shortened before the flag byte is made, so that bit 1 is set only when more bytes really
        // follow.
        rest = rest.mid(255);
        if (flags >= 0)
            out += char(flags | (rest.isEmpty() ? 0 : 2));
        out += char(part.size());
        out += part;
    } while (!rest.isEmpty());
    return out;
}

QByteArray scanRequest()
{
    quint8 buf[FrameCodec::ScratchSize] = {};
    return bytesOf(buf, FrameCodec::buildScanFrame(buf));
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// One frame of every command the tool sends, with typical parameters.
QVector<QPair<QString, QByteArray>> commands()
{
    const QByteArray record = SimDevice::factoryRecord().encode();
    // The text travels as two bytes per character, low byte first: "SDI 1" becomes ten bytes, 53
    // 00 44 00 and so on.
    QByteArray umd;
    for (char c : QByteArray("SDI 1"))
        umd += c, umd += '\0';
    // The names become parts of file names in the corpora, so each must be unique and fit for a
    // file name.
    return {
        {"read_all", command(ReadAll)},
        {"custom_name", command(CustomName, "Studio A")},
        {"output_format", command(OutputFormat, hex("01"))},
        {"border_color", command(BorderColor, hex("02"))},
        {"layout_mode", command(LayoutMode, hex("13"))},
        {"umd_enable", command(UmdEnable, hex("0001"))},
        {"umd_position", command(UmdPosition, hex("0102"))},
        {"umd_text_color", command(UmdTextColor, hex("0206"))},
        {"umd_background_color", command(UmdBackgroundColor, hex("030f"))},
        {"umd_text", command(UmdText, hex("00") + umd)},
        {"meter_enable", command(MeterEnable, hex("0100"))},
        {"meter_position", command(MeterPosition, hex("0202"))},
        {"meter_channel", command(MeterChannel, hex("0307"))},
        {"status_enable", command(StatusEnable, hex("0001"))},
        {"status_text_color", command(StatusTextColor, hex("0107"))},
        {"status_background_color", command(StatusBackgroundColor, hex("020f"))},
        {"status_position", command(StatusPosition, hex("0302"))},
        {"save_to_custom", command(SaveToCustom, hex("01"))},
        {"border_enable", command(BorderEnable, hex("01"))},
        {"character_size", command(CharacterSize, hex("02"))},
        {"whole_record", command(WholeRecord, record)},
        {"network_address", command(NetworkAddress, hex("c0a80114ffffff00c0a80101"))},
        {"audio_source", command(AudioSource, hex("04"))},
    };
}

// These chunks carry no flag byte. The seeds vary where a frame starts and ends against the chunk
// borders: split after 100 bytes, behind other bytes, or two in one chunk.
void extractFrameSeeds(const SimDevice &device)
{
    const QByteArray report = device.statusReportFrame();
    write("extract_frame", "discovery_request", chunk(scanRequest()));
    write("extract_frame", "discovery_answer", chunk(device.discoveryAnswerFrame()));
    write("extract_frame", "report_in_two", chunk(report.left(100)) + chunk(report.mid(100)));
    write("extract_frame", "junk_before_frame", chunk(hex("010203") + command(ReadAll)));
    write("extract_frame", "two_frames", chunk(command(OutputFormat, hex("01")) + command(ReadAll)));
    write("extract_frame", "false_start", chunk(hex("a56c0500") + command(ReadAll)));
    // A longer command would be cut into two chunks here with no flag to join them, so it is left
    // out.
    for (const auto &c : commands())
        if (c.second.size() <= 255)
            write("extract_frame", "command_" + c.first, chunk(c.second));
}

// The flags are 0, 1 or 2 by seed. chunk() also sets bit 1 on its own when it cuts a block, so a
// frame here must stay within 255 bytes or it would carry a flag the seed did not ask for.
void scannerSeeds(const SimDevice &device)
{
    const QByteArray answer = device.discoveryAnswerFrame();
    write("scanner", "answer", chunk(answer, 0));
    write("scanner", "answer_twice_two_senders", chunk(answer, 0) + chunk(answer, 1));
    write("scanner", "answer_rescan_answer", chunk(answer, 0) + chunk(answer, 2));
    // The next seeds vary the dashes in the answer's text: one only, two behind a very long first
    // part, and two at the very start of the block, where the other answers have a 00 byte.
    write("scanner", "one_dash", chunk(frame(DeviceId4, DeviceId5, Discovery, hex("00") + "QX7316-V1.2"), 0));
    write("scanner", "long_name",
          chunk(frame(DeviceId4, DeviceId5, Discovery, hex("00") + QByteArray(40, 'N') + "-x-y"), 0));
    write("scanner", "dash_in_header", chunk(frame(DeviceId4, DeviceId5, Discovery, "--"), 0));
    // More answers than the table holds.
    QByteArray many;
    const QByteArray small = frame(DeviceId4, DeviceId5, Discovery, hex("00") + "Q--");
    // Senders alternate through i & 1, so the answers come from both addresses in turn.
    for (int i = 0; i < FourScren::MaxDevices + 3; ++i)
        many += chunk(small, i & 1);
    write("scanner", "table_overflow", many);
}

// The flags are those of the data object's target: bit 0 sends from the address that is not
// selected, bit 1 joins a chunk to the next. A report over 255 bytes therefore still leaves as one
// datagram.
void workdataSeeds(const SimDevice &device)
{
    const QByteArray report = device.statusReportFrame();
    write("workdata", "report", chunk(report, 0));
    // The last chunk of each call has bit 1 clear, which ends a datagram. The report goes out as
    // two, the first of 100 bytes.
    write("workdata", "report_in_two", chunk(report.left(100), 0) + chunk(report.mid(100), 0));
    write("workdata", "report_from_other", chunk(report, 1));
    // Fifty bytes from the other address fall between the two halves. The target accepts a report
    // only if it occurs whole in the selected device's own bytes.
    write("workdata", "report_mixed_senders", chunk(report.left(100), 0) + chunk(report.left(50), 1)
                                                  + chunk(report.mid(100), 0));
    write("workdata", "bare_read_all_answer", chunk(command(ReadAll), 0));
    write("workdata", "other_code", chunk(command(OutputFormat, hex("01")), 0));
}

// The report with some bytes changed (frame position, new byte) and its
// checksum made right again.
QByteArray patched(QByteArray report, const QVector<QPair<int, int>> &changes)
{
    // Works on its own copy, so one report can serve many seeds. An empty list of changes only
    // renews the checksum.
    for (const auto &c : changes)
        report[c.first] = char(c.second);
    // The sum runs over all bytes but the last three, wraps at 16 bits and is stored low byte
    // first: 0x1234 is written as 34 12. The final byte is neither counted nor changed.
    quint16 sum = 0;
    for (int i = 0; i < report.size() - 3; ++i)
        sum = quint16(sum + quint8(report.at(i)));
    report[report.size() - 3] = char(sum & 0xFF);
    report[report.size() - 2] = char(sum >> 8);
    return report;
}

// These seeds are bare frames without chunk headers. All but the short one keep a right checksum,
// so that the changed values themselves get read instead of the frame being refused early.
void statusReportSeeds(const SimDevice &device)
{
    const QByteArray report = device.statusReportFrame();
    // The settings record starts at byte 20 of the report, so a field's frame position is 20 plus
    // its offset in the record.
    const int record = 20, umd1 = record + SettingsRecord::UmdOffset;
    const int meter1 = record + SettingsRecord::MeterOffset;
    write("status_report", "factory", report);
    write("status_report", "meter_right_as_2", patched(report, {{meter1 + 1, 2}, {meter1 + 7, 1}}));
    // The first two positions count from the record, while 255 is a position in the whole frame.
    write("status_report", "out_of_range", patched(report, {{record, 200}, {record + 2, 25}, {255, 0}}));
    // The byte at umd1 + 7 counts bytes, not characters: 4 for the two characters A and B, each
    // followed by a zero.
    write("status_report", "umd_text_ab",
          patched(report, {{umd1 + 7, 4}, {umd1 + 8, 'A'}, {umd1 + 9, 0}, {umd1 + 10, 'B'}, {umd1 + 11, 0}}));
    write("status_report", "umd_length_over_32", patched(report, {{umd1 + 7, 200}}));
    write("status_report", "firmware_255_9", patched(report, {{18, 255}, {19, 9}}));
    write("status_report", "short", report.left(StatusReport::MinFrameSize - 1));
    QByteArray name = report;
    // Seventeen bytes take the place of NameSize bytes. If the two numbers ever differ, everything
    // behind the name shifts and the seed no longer tests the name alone.
    name.replace(record + SettingsRecord::NameOffset, SettingsRecord::NameSize, QByteArray(17, 'n'));
    write("status_report", "name_without_zero", patched(name, {}));
}

void settingsRecordSeeds(const SimDevice &device)
{
    write("settings_record", "factory", SimDevice::factoryRecord().encode());
    const QByteArray report = device.statusReportFrame();
    // The same record cut out of a report, starting at byte 20 as in statusReportSeeds.
    write("settings_record", "reported", report.mid(20, SettingsRecord::Size));
    SettingsRecord r = SimDevice::factoryRecord();
    r.umd[0].text = QStringLiteral("Caméra 1");
    // Sixteen characters are 32 bytes at two bytes each, the limit that the umd_length_over_32
    // seed goes beyond.
    r.umd[1].text = QStringLiteral("0123456789ABCDEF");
    write("settings_record", "latin1_and_full_texts", r.encode());
    write("settings_record", "short", SimDevice::factoryRecord().encode().left(100));
}

// Gets the file from the window's own save path, then derives a second one with odd values from
// it. The temporary folder is deleted when this function ends, so the file must be read before
// that.
void settingsFileSeeds(const SimDevice &device)
{
    QTemporaryDir folder;
    const QString here = QDir::currentPath();
    // The dialog's file is expected in the current folder, so this must come before the window
    // saves.
    QDir::setCurrent(folder.path());
    {
        // The window shows a factory-fresh device, then saves what it shows.
        Vanto_Widget window;
        // Called by name, so a renamed slot or a changed argument type still compiles and fails
        // only at run time.
        QMetaObject::invokeMethod(&window, "reading_device_information", Qt::DirectConnection,
                                  Q_ARG(QByteArray, device.statusReportFrame()));
        // Save asks for its file: the one the dialog offers, in this folder.
        QTimer accept;
        // The save call below blocks in the dialog's own event loop, so the timer has to run
        // before it. Each tick looks for an open file dialog, and the queued call accepts it after
        // the tick has returned.
        QObject::connect(&accept, &QTimer::timeout, [] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        accept.start(10);
        QMetaObject::invokeMethod(&window, "on_btn_page6_save_settings_clicked", Qt::DirectConnection);
    }
    // Without this a relative root would point into the temporary folder, and the later seeds
    // would be lost with it.
    QDir::setCurrent(here);
    QFile saved(folder.filePath(QStringLiteral("userSettings_qx7316.ini")));
    if (!saved.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the window saved no settings file\n");
        std::exit(1);
    }
    const QByteArray ini = saved.readAll();
    write("settings_file", "saved_by_window.ini", ini);
    // Each replacement matches literal text of the saved file. If a key or a factory value
    // changes, the replacement does nothing and raises no error, so check this list after such a
    // change.
    QByteArray odd = ini;
    odd.replace("Output_Format=0", "Output_Format=99");
    // 275 does not fit in a byte. Cut to its low byte it would be 19, or 0x13, the very value the
    // layout_mode command sends.
    odd.replace("Output_Layouts=0", "Output_Layouts=275");
    // The quoted text has 19 characters, three more than a full text of 16, and the added line
    // gives a key with nothing behind the equals sign.
    odd.replace("Umd_Char_Line_1=SDI 1", "Umd_Char_Line_1=\"twenty characters!!\"\nx=");
    // QSettings reads @Variant(...) as a serialized value, so this entry does not come back as
    // plain text.
    odd.replace("Umd_Char_Line_2=SDI 2", "Umd_Char_Line_2=@Variant(\\0\\0\\0\\n\\0\\0\\0\\x4)");
    odd.replace("Border_Color=0", "Border_Color=abc");
    odd.replace("Audio_In_Ch_Line_1=0", "Audio_In_Ch_Line_1=-1");
    write("settings_file", "odd_values.ini", odd);
}

void simulatorSeeds()
{
    // Raw frames (flags 0) as the tool sends them, and the same commands as
    // wrapped chunks (flags 1: code, then parameters).
    write("simulator", "discovery_request", chunk(scanRequest(), 0));
    for (const auto &c : commands()) {
        write("simulator", "frame_" + c.first, chunk(c.second, 0));
        // Takes off the 16 bytes in front of the command code and the 3 behind the parameters, two
        // of checksum and the final byte.
        write("simulator", "wrapped_" + c.first, chunk(c.second.mid(16, c.second.size() - 19), 1));
    }
    write("simulator", "discovery_wrapped", chunk(hex("ff"), 5));
    // A whole command with flags 2 comes between the first 10 bytes of another command and its
    // remainder.
    write("simulator", "two_senders_split",
          chunk(command(OutputFormat, hex("02")).left(10), 0) + chunk(command(ReadAll), 2)
              + chunk(command(OutputFormat, hex("02")).mid(10), 0));
}

// What a client of the port's holder sends, and what the holder sends back,
// each as one read and cut into reads of a few bytes.
void reportRelaySeeds()
{
    using namespace ReportRelay;
    const QByteArray watch = encodeWatch({0x7F000002, 0x7F000003});
    const QByteArray send = encode(Kind::Send, 0x7F000002, command(ReadAll));
    const QByteArray datagram = encode(Kind::Datagram, 0x7F000002, command(LayoutMode, hex("13")));
    write("report_relay", "watch_and_send", chunk(watch + send, 0));
    write("report_relay", "datagram", chunk(datagram, 0));
    QByteArray pieces;
    const QByteArray all = watch + send + datagram;
    // Steps of 7 bytes ignore the message borders, so one read may hold the end of a message and
    // the start of the next. The last piece is simply shorter.
    for (int at = 0; at < all.size(); at += 7)
        pieces += chunk(all.mid(at, 7), 1);
    write("report_relay", "in_pieces_one_at_a_time", pieces);
}

} // namespace

int main(int argc, char *argv[])
{
    // Must be set before QApplication is made, which picks its platform then. With offscreen the
    // window seeds need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Counted after QApplication has taken Qt's own options out of argv. Wrong usage returns 2, a
    // failed write exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus folder>\n");
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    const SimDevice device;
    extractFrameSeeds(device);
    scannerSeeds(device);
    workdataSeeds(device);
    statusReportSeeds(device);
    settingsRecordSeeds(device);
    settingsFileSeeds(device);
    simulatorSeeds();
    reportRelaySeeds();
    return 0;
}
