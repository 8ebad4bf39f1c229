/*
 * Answers layout questions from fixed tables: where each window lies in a mode, where its labels
 * go and which input it names. Modes index the rows directly, so row order is the mode numbering,
 * and a row inserted in the middle would renumber those after it. The functions keep no state and
 * return copies, so callers may change what they get.
 */
#include "layout_geometry.h"

namespace LayoutGeometry {

namespace {

constexpr WindowPlace hidden{false, QRect()};

constexpr WindowPlace at(int x, int y, int w, int h)
{
    return WindowPlace{true, QRect(x, y, w, h)};
}

// Picture-in-picture insets are always windows 2 and 3, which lie above
// window 1 because they are created after it.
const Arrangement table[ModeCount] = {
    {at(0, 1, 240, 135), at(240, 1, 240, 135), at(0, 135, 240, 135), at(240, 135, 240, 135)},
    {at(80, 90, 320, 180), at(0, 1, 160, 90), at(160, 1, 160, 90), at(320, 1, 160, 90)},
    {at(80, 0, 320, 180), at(0, 180, 160, 90), at(160, 180, 160, 90), at(320, 180, 160, 90)},
    {at(0, 45, 320, 180), at(320, 0, 160, 90), at(320, 90, 160, 90), at(320, 180, 160, 90)},
    {at(160, 45, 320, 180), at(0, 0, 160, 90), at(0, 90, 160, 90), at(0, 180, 160, 90)},
    {at(0, 0, 480, 270), at(0, 180, 160, 90), at(320, 180, 160, 90), hidden},
    {at(120, 0, 240, 135), at(0, 135, 240, 135), at(240, 135, 240, 135), hidden},
    {at(0, 0, 480, 270), at(320, 0, 160, 90), hidden, hidden},
    {at(0, 0, 480, 270), at(0, 0, 160, 90), hidden, hidden},
    {at(0, 0, 480, 270), at(0, 180, 160, 90), hidden, hidden},
    {at(0, 0, 480, 270), at(320, 180, 160, 90), hidden, hidden},
    {at(0, 67, 240, 135), at(240, 67, 240, 135), hidden, hidden},
    {hidden, hidden, hidden, at(0, 0, 480, 270)},
    {hidden, hidden, at(0, 0, 480, 270), hidden},
    {hidden, at(0, 0, 480, 270), hidden, hidden},
    {at(0, 0, 480, 270), hidden, hidden, hidden},
    // 16 to 19: window 1 shows input 3 or 4, window 2 input 1 or 2.
    {at(0, 0, 480, 270), at(320, 0, 160, 90), hidden, hidden},
    {at(0, 0, 480, 270), at(320, 0, 160, 90), hidden, hidden},
    {at(0, 0, 480, 270), at(320, 0, 160, 90), hidden, hidden},
    {at(0, 0, 480, 270), at(320, 0, 160, 90), hidden, hidden},
};

} // namespace

// Both bounds are tested, as a negative mode would read before the table. Modes 12 to 15 each fill
// the frame with one input, counting down: 12 shows input 4, 15 shows input 1.
Arrangement arrangement(int mode)
{
    if (mode < 0 || mode >= ModeCount)
        return table[0];
    return table[mode];
}

// Only the width decides. The 240 wide windows have no case of their own and take the default.
LabelPlaces labelPlaces(QSize windowSize)
{
    switch (windowSize.width()) {
    case 480: return {QPoint(10, 10), QPoint(10, 210), QPoint(210, 240)};
    case 320: return {QPoint(10, 10), QPoint(10, 120), QPoint(120, 160)};
    case 160: return {QPoint(10, 3), QPoint(10, 30), QPoint(50, 70)};
    default: return {QPoint(10, 10), QPoint(10, 70), QPoint(90, 110)};
    }
}

int namedInput(int mode, int window)
{
    // Windows 1 and 2 of modes 16 to 19.
    static const int named[4][2] = {{3, 1}, {3, 2}, {4, 1}, {4, 2}};
    // Windows count from 1 but the array from 0: mode 18, window 2 reads named[2][1], which is 1.
    // Windows 3 and 4 give 0 in every mode.
    if (mode < 16 || mode >= ModeCount || window < 1 || window > 2)
        return 0;
    return named[mode - 16][window - 1];
}

} // namespace LayoutGeometry
