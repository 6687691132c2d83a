#pragma once

#include "ui/tour_drawing.h"

#include <QColor>

// One picture of the visual tour: the accent of the phone's glow and what its
// screen shows. Pictures are made in the current language; `tint` is the
// active palette's tint, the only colour of a picture that is not fixed.
struct TourMockup {
    QColor accent;
    TourContent paint;
};

TourMockup mockupActivities(const QColor &tint);
TourMockup mockupTrack();
TourMockup mockupQuotes();
TourMockup mockupSales();
TourMockup mockupCustomers();
TourMockup mockupCategories();
TourMockup mockupMembers(const QColor &tint);
TourMockup mockupCurrency();
TourMockup mockupAttachments(const QColor &tint);
TourMockup mockupReports(const QColor &tint);

// The padding of a picture's content column (`_screen`): 13 px at the sides,
// 18 above the screen's bottom edge, a little under the status bar.
QRectF tourScreenColumn(const QRectF &area);
