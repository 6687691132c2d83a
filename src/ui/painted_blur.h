#pragma once

#include <QColor>

#include <functional>

class QPainter;

// Soft shadows and glows for pictures painted by hand. A blurred layer is
// painted in one colour, so only its coverage is blurred (one channel, not
// four) and the colour is laid on after.
using BlurShape = std::function<void(QPainter &painter, const QColor &ink)>;

// Draws what `shape` paints (in the ink it is given, under the painter's
// transform), blurred with a Gaussian of `sigma` logical pixels of the canvas
// whatever that transform, in `colour` over the painter. With fadeBand above 0 the blur fades out over the
// canvas's last fadeBand pixels: a widget cannot paint past its own rectangle,
// and a wide blur would end there in a hard straight edge.
void paintBlurred(QPainter &painter, double sigma, const QColor &colour, const BlurShape &shape, double fadeBand = 0);

// The Gaussian's sigma for a shadow's blur as designs give it (the blur's
// reach rather than its deviation).
constexpr double blurSigma(double blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

// A drop shadow: `shape` moved by offset and blurred as designs say.
void paintDropShadow(QPainter &painter, const QColor &colour, double offsetX, double offsetY, double blur,
                 const BlurShape &shape);
