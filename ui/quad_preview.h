#pragma once

#include <QHash>
#include <QString>
#include <array>

#include "device_settings.h"

class QGroupBox;
class QLabel;
class QWidget;

// The quad preview: a frame with the four input windows, each with its UMD
// caption, status line and audio meter. The widgets belong to the window's
// form; this is the only code that styles, arranges or captions them.
class QuadPreview
{
public:
    struct Window {
        QGroupBox *frame;
        QLabel *umd, *status, *meter;
    };
    // Which colour of a window's labels a colour list paints.
    enum class Colour { None, UmdText, UmdBackground, StatusText, StatusBackground };

    QuadPreview(QGroupBox *frame, const std::array<Window, 4> &windows);

    // Places the windows of layout `mode` (0 to 19) and their labels.
    void showLayout(int mode);
    // Windows 1 and 2 name the input they carry in layout `mode`.
    void showInputNames(int mode);
    // The UMD caption of window `input` (0 to 3), cut to its label.
    void setCaption(int input, const QString &text);
    // Each window's text, except where layout `mode` names an input instead.
    void showCaptions(const std::array<QString, 4> &texts, int mode);

    // A colour code (0 to 15) for one label colour of window `input`; a code
    // that names no colour keeps the one shown.
    void setColour(Colour which, int input, int code);
    // Shows or hides one overlay label of window `input`.
    void showOverlay(int input, DeviceSettings::Overlay overlay, bool on);

    // The frame always shows the border colour; the windows only while the
    // border is on. A code that names no colour keeps the one shown.
    void setBorderColour(int code, bool on);
    void setBorderOn(bool on);

    // While a batch is open only the last sheet asked for each widget is
    // kept, and set when the outermost batch ends: Qt re-polishes a widget's
    // whole subtree for every sheet it is given.
    void beginBatch();
    void endBatch();

private:
    void setStyle(QWidget *widget, const QString &style);
    void composeUmdStyle(int input);
    void composeStatusStyle(int input);
    void styleBorder(bool windowsToo);
    void clearWindowBorders();

    QGroupBox *m_frame;
    std::array<Window, 4> m_windows;
    std::array<QString, 4> m_umdText;
    std::array<QString, 4> m_umdBackground;
    std::array<QString, 4> m_statusText;
    std::array<QString, 4> m_statusBackground;
    QString m_borderColourName;
    int m_batchDepth = 0;
    QHash<QWidget *, QString> m_pendingStyles;
};
