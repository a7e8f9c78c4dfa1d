// Each kind has a hue of its own among those that readers who tell red from
// green poorly still tell apart (blue, orange, reddish purple), blended into
// the palette's base colour only as strongly as the palette's text stays
// readable on it. A dark palette thus gets dark tints, a light one pale.
#include "QtRowColours.h"

#include "../WinContainer.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace present {

namespace {

// The hue of each kind: 0 for none.
QRgb kindHue(ULONG kind)
{
    switch (kind & CRA_KINDMASK) {
    case CRA_KINDNEWER:
        return qRgb(0x00, 0x72, 0xB2);  // blue
    case CRA_KINDONESIDED:
        return qRgb(0xE6, 0x9F, 0x00);  // orange
    case CRA_KINDDIFFERENT:
        return qRgb(0xCC, 0x79, 0xA7);  // reddish purple
    default:
        return 0;
    }
}

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

QColor blended(const QColor& base, QRgb hue, double share)
{
    auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a * (1.0 - share) + b * share)); };
    return QColor(mix(base.red(), qRed(hue)), mix(base.green(), qGreen(hue)), mix(base.blue(), qBlue(hue)));
}

constexpr double READABLE = 4.5;
constexpr double STRONGEST = 0.30;  // of the hue, where the text allows it
constexpr double FAINTEST = 0.10;   // still told apart from the base
constexpr double STEP = 0.02;

}  // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor rowKindColour(ULONG kind, const QPalette& palette)
{
    const QRgb hue = kindHue(kind);
    if (hue == 0) return {};
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    // A palette whose own text is hard to read on its base gets the faintest tint.
    double share = STRONGEST;
    while (share > FAINTEST && contrastRatio(blended(base, hue, share), text) < READABLE) share -= STEP;
    return blended(base, hue, share);
}

}  // namespace present
