#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

// Every style sheet the window sets, in one place. They are kept exactly as
// the product has always shipped them, blanks and doubled semicolons included,
// but for the focus rules added to them: the sheets draw over the platform's
// focus rectangle, so each focusable kind of widget says itself where the
// keyboard focus is, with a 2-pixel frame in one colour that stands out on the
// dark window, the light buttons and the green active button alike. The frame
// takes the border's place, and the padding gives back the pixel it takes
// more, so nothing moves. The disabled rules, added the same way, grey a
// control's text and frame and flatten its face: the sheets paint over the
// platform's disabled look too, and a list that looks live but ignores
// clicks reads as a fault.
#define QX_FOCUS_COLOUR "#ff8c00"
// Disabled controls on light faces (buttons, edits, the device and language
// lists) and on the pages' dark lists.
#define QX_DISABLED_LIGHT_FACE "#c4c4c4"
#define QX_DISABLED_LIGHT_TEXT "#8a8a8a"
#define QX_DISABLED_LIGHT_FRAME "#9a9a9a"
#define QX_DISABLED_DARK_FACE "#434343"
#define QX_DISABLED_DARK_TEXT "#808080"
#define QX_DISABLED_DARK_FRAME "#555555"

namespace Look {

// The text colours of disabled controls, as the sheets below use them.
inline constexpr const char *DisabledLightText = QX_DISABLED_LIGHT_TEXT;
inline constexpr const char *DisabledDarkText = QX_DISABLED_DARK_TEXT;

inline constexpr const char *WindowBackground = "QWidget#Vanto_Widget{background-color:rgb(58,58,58);}";
inline constexpr const char *Caption = "color:white";
inline constexpr const char *PreviewText = "color:white;border:2px;background-color:Black;";
inline constexpr const char *PreviewMeter = "background-color:Green;";

inline constexpr const char *NormalButton =
    "QPushButton{background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,  stop: 0 #dadbde,stop: 0.4 #E4DBE8,stop: 0.6 #f6f7fa,stop: 1 #D0D1D4);;color: rgb(0,0,0);border-radius: 7px;border: 2px groove gray;border-style: outset;}"
    "QPushButton:focus{border-color:" QX_FOCUS_COLOUR ";border-style:solid;}"
    "QPushButton:disabled{background-color:" QX_DISABLED_LIGHT_FACE ";color:" QX_DISABLED_LIGHT_TEXT ";border-color:" QX_DISABLED_LIGHT_FRAME ";border-style:solid;}";
inline constexpr const char *ActiveButton =
    "QPushButton{background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,  stop: 0 #19FA00,stop: 0.4 #23FF0A,stop: 0.6 #35FF12,stop: 1 #0FEB00);;color: rgb(0,0,0);border-radius: 7px;border: 2px groove gray;border-style: outset;}"
    "QPushButton:focus{border-color:" QX_FOCUS_COLOUR ";border-style:solid;}"
    "QPushButton:disabled{background-color:" QX_DISABLED_LIGHT_FACE ";color:" QX_DISABLED_LIGHT_TEXT ";border-color:" QX_DISABLED_LIGHT_FRAME ";border-style:solid;}";

inline constexpr const char *PageCombo =
    "QComboBox{color:rgb(225,225,225);border:1px solid gray; border-radius:3px; padding: 5px; min-width:40px;background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #777777, stop: 0.4 #838383,stop: 0.5 #535353, stop: 1.0 #646464);}QComboBox::drop-down{subcontrol-origin:padding; subcontrol-position:top right; width:20px; border-left-width:1px;border-left-color:darkgray; border-left-style:solid; border-top-right-radius:3px; border-bottom-right-radius:3px;min-height:40px;}QComboBox QAbstractItemView::item { min-height:20px; min-width: 60px;}QComboBox QAbstractItemView{outline: 0px solid gray;border: 1px solid rgb(64,64,64);color: white;background-color: rgb(84, 84, 84);selection-background-color:rgb(1,190,37);}"
    "QComboBox:focus{border:2px solid " QX_FOCUS_COLOUR ";padding:4px;}"
    "QComboBox:disabled{color:" QX_DISABLED_DARK_TEXT ";border-color:" QX_DISABLED_DARK_FRAME ";background:" QX_DISABLED_DARK_FACE ";}"
    "QComboBox::drop-down:disabled{border-left-color:" QX_DISABLED_DARK_FRAME ";}";
inline constexpr const char *ListCombo =
    "QComboBox{border-radius: 6px; border: 1px solid #00bcd4;padding:6px 10px 6px 10px;color: #000000;}QComboBox::drop-down{border:none;}QComboBox::down-arrow{border-image: url(:/images/StyleSheet/combox2.png);border: none;}QComboBox::down-arrow:on{border-image: url(:/images/StyleSheet/combox1.png);border: none;}QComboBox:disabled{background: #d8d8d8;}QComboBox QAbstractItemView{background-color: #FFFFFF;color:#000000;border:1px solid #00bcd4;border-radius:6px;outline:none;}QComboBox QAbstractItemView::item{selection-background-color: #00bcd4;color:#000000;height:40px;border-radius:6px;}QComboBox QAbstractItemView::item:selected{background-color: #00bcd4;color:#FFFFFF;}QComboBox QScrollBar:vertical{width:10px;background-color:transparent;border:none;border-radius:6px;}QComboBox QScrollBar::handle:vertical{border-radius:6px;width: 10px;background:#00bcd4;}QComboBox QScrollBar::handle:vertical:hover{background:#24d4e0;}QComboBox QScrollBar::add-line:vertical{border:none;}QComboBox QScrollBar::sub-line:vertical{border:none;}"
    "QComboBox:focus{border:2px solid " QX_FOCUS_COLOUR ";padding:5px 9px 5px 9px;}"
    "QComboBox:disabled{color:" QX_DISABLED_LIGHT_TEXT ";border-color:" QX_DISABLED_LIGHT_FRAME ";}";
inline constexpr const char *LineEdit =
    "QLineEdit{border: 1px solid gray;border-radius:10px;selection-background-color: darkgray;}"
    "QLineEdit:focus{border:2px solid " QX_FOCUS_COLOUR ";}"
    "QLineEdit:disabled{color:" QX_DISABLED_LIGHT_TEXT ";border-color:" QX_DISABLED_LIGHT_FRAME ";background:" QX_DISABLED_LIGHT_FACE ";}";
inline constexpr const char *GroupBox = "QGroupBox{border: 1px solid gray;border-radius:10px;}";
inline constexpr const char *Divider1 = "QFrame{border-image:url(:/images/StyleSheet/limit.png);}";
inline constexpr const char *Divider2 = "QFrame{border-image:url(:/images/StyleSheet/limit2.png);}";

// Title bar
inline constexpr const char *TitleArea =
    "background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0   #202020 , stop:0.05 #1F1F1F ,stop:0.1 #1E1E1E , stop:0.15 #1D1D1D ,stop:0.2 #1C1C1C , stop:0.25 #1B1B1B ,stop:0.3 #1A1A1A , stop:0.35 #191919 ,stop:0.4 #181818 , stop:0.45 #171717 ,stop:0.5 #161616 , stop:0.55 #151515 ,stop:0.6 #141414 , stop:0.65 #131313 ,stop:0.7 #121212 , stop:0.75 #111111 ,stop:0.8 #101010 , stop:0.85 #0F0F0F ,stop:0.9 #0E0E0E , stop:0.95 #0D0D0D ,stop:1   #0C0C0C );";
inline constexpr const char *TitleStrip =
    "background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0 #404040 , stop:1 #535353)";
inline constexpr const char *CloseButton =
    "QPushButton{image: url(:/images/StyleSheet/close.png);color: white;border-radius:0px;}QPushButton:hover{background-color:white; color: black;}"
    "QPushButton:focus{border:2px solid " QX_FOCUS_COLOUR ";}";
inline constexpr const char *MinimiseButton =
    "QPushButton{image: url(:/images/StyleSheet/min.png);color: white;border-radius:0px;}QPushButton:hover{background-color:white; color: black;}"
    "QPushButton:focus{border:2px solid " QX_FOCUS_COLOUR ";}";

// Quad preview
// How the preview paints each colour code of the UMD and status lists; the
// background fragment is "background-" and the same text.
inline constexpr const char *ColorFragments[16] = {
    "color:rgb( 0,0,0)",        "color:rgb(0,0,255)",      "color:rgb( 255,0,0 )",    "color:rgb(255,0,255)",
    "color:rgb( 0,128,0 )",     "color:rgb( 0,255,255 )",  "color:rgb( 255,255,0)",   "color:rgb(255,255,255)",
    "color:rgb(128,128,128)",   "color:rgb( 238,130,238)", "color:rgb(135,206,250)",  "color:rgb( 144,238,144)",
    "color:rgb(224,255,255)",   "color:rgb(255,255,224)",  "color:rgba(  0,0,0,0 )",  "color:rgba( 0,0,0,0.5)",
};
inline QString colorFragment(int code, bool background)
{
    const QString text = QString::fromLatin1(ColorFragments[code]);
    return background ? QStringLiteral("background-") + text : text;
}
// The colour names of the preview's border, by border colour code.
inline constexpr const char *BorderColorNames[4] = {"White", "Red", "Green", "Blue"};
inline constexpr const char *PreviewBorder = "QGroupBox{border:2px solid %1;}"; // %1: colour name
inline constexpr const char *PreviewNoBorder = "QGroupBox{border:0px solid ;}";
inline constexpr const char *PreviewLabel = "%1;%2;"; // text fragment, background fragment

// Sets a style sheet only when it differs from the widget's: Qt re-polishes
// the widget and everything in it on every call, even for the same text.
inline void restyle(QWidget *widget, const QString &style)
{
    if (widget->styleSheet() != style)
        widget->setStyleSheet(style);
}

// The window names its font "Microsoft YaHei" (also "微软雅黑"). Where that
// font is missing, a CJK font of similar width keeps captions from clipping.
inline void installFontSubstitutes()
{
    const QStringList similar{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                              QStringLiteral("Microsoft JhengHei"), QStringLiteral("PingFang SC")};
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"), similar);
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), similar);
}

} // namespace Look

#undef QX_FOCUS_COLOUR
#undef QX_DISABLED_LIGHT_FACE
#undef QX_DISABLED_LIGHT_TEXT
#undef QX_DISABLED_LIGHT_FRAME
#undef QX_DISABLED_DARK_FACE
#undef QX_DISABLED_DARK_TEXT
#undef QX_DISABLED_DARK_FRAME
