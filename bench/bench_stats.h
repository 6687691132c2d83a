#pragma once

// Figures of a benchmark as medians with their minimum and maximum, and the
// resident memory of a process, shared by the benchmarks in this folder.

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

inline Spread spread(std::vector<double> values) {
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.min = values.front();
    s.max = values.back();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return s;
}

inline void printRow(const char *name, const Spread &s, const char *unit) {
    std::printf("%-34s median %9.2f   min %9.2f   max %9.2f  %s\n", name, s.median, s.min, s.max, unit);
    std::fflush(stdout);
}

// Each run of A divided by the run of B beside it, so a drift of the
// machine's speed over the whole series cancels out.
inline std::vector<double> ratios(const std::vector<double> &a, const std::vector<double> &b) {
    std::vector<double> out;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        out.push_back(b[i] > 0 ? a[i] / b[i] : 0);
    return out;
}

// What scripts/bench reads of a list at one size: the first open of a
// session whose answer the stand-in writes anew (the first ask for the book
// since it started: after a write it is the same), the opens of a later
// session (its first, then the others), one search keystroke to the list
// drawn again, and the resident memory after the run. Each is in ms to the
// first cards on screen (or rows, for a reload or a search).
struct ListFigures {
    std::vector<double> cold;
    std::vector<double> opens;
    std::vector<double> keys; // none: the list has no search, or it asks the server
    long long residentKb = -1;
};

// The line scripts/bench reads from every list benchmark, once per size:
//   summary <list> <size> <cold ms> <first ms> <later median ms> <MB> <keystroke median ms>
// with -1 for what was not measured.
inline void printSummary(const char *list, int size, const ListFigures &f) {
    const auto median = [](const std::vector<double> &v) { return v.empty() ? -1.0 : spread(v).median; };
    const std::vector<double> later(f.opens.size() > 1 ? f.opens.begin() + 1 : f.opens.end(), f.opens.end());
    std::printf("summary %s %d %.2f %.2f %.2f %.1f %.2f\n", list, size, f.cold.empty() ? -1.0 : f.cold.front(),
                f.opens.empty() ? -1.0 : f.opens.front(), median(later),
                f.residentKb > 0 ? double(f.residentKb) / 1024.0 : -1.0, median(f.keys));
    std::fflush(stdout);
}

// Resident memory in kB from the kernel's own account.
// "<name>memory   12.3 MB resident <when>", the row under a size's timings.
inline void printMemory(const QByteArray &name, long long residentKb, const char *when) {
    std::printf("%-34s %9.1f MB resident %s\n", (name + "memory").constData(), double(residentKb) / 1024.0, when);
}

inline long long residentKb(const char *statusFile = "/proc/self/status") {
    QFile status(QString::fromLatin1(statusFile));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace bench
