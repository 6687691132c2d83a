#pragma once

#include <QList>
#include <QString>

// One table for the plan sum rule, read by the client's tests and the stand-in
// server's, so the panel and the server cannot drift apart: the sum of the
// doubles as they are, within 0.01 of 100.
struct PlanSumCase {
    const char *name;
    QList<double> percents;
    bool addsUp;
    QString sumText; // the sum as the panel writes it
};

inline QList<PlanSumCase> planSumCases() {
    return {
        {"33.33 three times", {33.33, 33.33, 33.33}, false, QStringLiteral("99.99")},
        {"33.333 three times", {33.333, 33.333, 33.333}, true, QStringLiteral("100.00")},
        {"50 + 50", {50, 50}, true, QStringLiteral("100")},
        {"a single 100", {100}, true, QStringLiteral("100")},
        {"50 + 30", {50, 30}, false, QStringLiteral("80")},
    };
}
