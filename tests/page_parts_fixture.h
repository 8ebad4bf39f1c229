#pragma once

// The settings pages' parts on the window's form, set up on a plain widget,
// without the window: a data link aimed at the device simulator on
// 127.0.0.2, which keeps every frame it receives.

#include "pages_fixture.h"
#include "page_fill.h"
#include "quad_preview.h"
#include "ui_vanto_widget.h"

namespace PageParts {

using namespace Pages;

struct FormOnHost {
    FormOnHost() { form.setupUi(&host); }
    // The form's texts in the installed language, as the window retranslates them.
    void retranslate() { form.retranslateUi(&host); }
    QWidget host;
    Ui::Vanto_Widget form;
};

// The preview of the form's frame and its four windows.
inline std::unique_ptr<QuadPreview> previewOf(FormOnHost &f)
{
    std::array<QuadPreview::Window, 4> windows;
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        windows[size_t(n - 1)] = QuadPreview::Window{box(f.host, "g_sdi" + N), label(f.host, "label_umd_char" + N),
                                                     label(f.host, "label_osd_" + N),
                                                     label(f.host, "label_audio_meter_" + N)};
    }
    return std::make_unique<QuadPreview>(f.form.groupBox, windows);
}

// A data link to the simulator, and what reached it.
class LinkToSim
{
public:
    LinkToSim() : sim(SimBench::simOptions())
    {
        QObject::connect(&sim, &SimDevice::frameReceived, [this](const QByteArray &f) { frames << f; });
    }

    bool start()
    {
        QString why;
        if (!sim.start(&why)) {
            qWarning("simulator: %s", qPrintable(why));
            return false;
        }
        link.select_device(DeviceAddress.toString(), 0xA3, 0xFF);
        return link.isBound();
    }

    // Everything the device received since the last call: a read-all sent
    // after it marks the end (one socket, one loopback: it keeps the order).
    QList<QByteArray> takeSent()
    {
        link.send_read_all();
        if (!waitFor([this] { return !frames.isEmpty() && frames.last() == readAllRequest(); }))
            return {QByteArray("(end mark lost)")};
        QList<QByteArray> sent = frames;
        sent.removeLast();
        frames.clear();
        return sent;
    }

    SimDevice sim;
    Vanto7356_workdata link;
    QList<QByteArray> frames;
};

// A part of the pages on the form, its preview and a link to the simulator;
// a test's bench adds the part itself.
struct PartBench {
    // As after the first report: the user's changes go out.
    bool start()
    {
        { const PageFill::Scope firstReport(fill, PageFill::Report); }
        return device.start() && device.takeSent().isEmpty();
    }
    FormOnHost f;
    std::unique_ptr<QuadPreview> preview = previewOf(f);
    LinkToSim device;
    PageFill fill;
};

} // namespace PageParts
