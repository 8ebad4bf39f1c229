#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>

// Where the four input windows sit in each of the twenty output layouts,
// scaled to the 480 x 270 preview frame. The preview and the layout button
// icons both draw from this one table.
namespace LayoutGeometry {

constexpr int ModeCount = 20;
constexpr int InputCount = 4;
constexpr QSize FrameSize(480, 270);

struct WindowPlace {
    bool shown;
    QRect rect; // within the frame; meaningless when !shown
};

using Arrangement = std::array<WindowPlace, InputCount>;

// Windows of inputs 1 to 4 (index 0 to 3) for a mode 0 to 19.
// Modes outside that range give the 2 x 2 arrangement of mode 0.
Arrangement arrangement(int mode);

// Top-left corners of a window's three overlay labels for its size class.
struct LabelPlaces {
    QPoint osd;   // source status line
    QPoint meter; // audio meter bar
    QPoint umd;   // UMD text line
};

// The four window sizes of the table each have their own label places;
// any other size gets those of the quarter-size window.
LabelPlaces labelPlaces(QSize windowSize);

// Modes 16 to 19 put input 3 or 4 in window 1 and input 1 or 2 in window 2,
// and those two windows are captioned with their input's name. The input
// (1 to 4) that window `window` (1 to 4) names in a mode, or 0 where the
// window shows its own input's text.
int namedInput(int mode, int window);

} // namespace LayoutGeometry
