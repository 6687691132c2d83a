#pragma once

#include "api/result.h"
#include "models/txn_type.h"
#include "screens/routes/home_routes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class ApiService;
class Button;
class QAbstractButton;
class SegmentedControl;
class Session;
struct DownloadedFile;

// The bottom sheet that fetches the active book's PDF report for a type, a
// date range and with or without pictures, lets the user save it where they
// like and opens the saved copy. The server draws the PDF; the sheet only
// sends the choices.
class DownloadReportSheet : public QWidget {
    Q_OBJECT
public:
    enum class RangePreset { ThisMonth, Last3Months, ThisYear, AllTime, Custom };
    // Two calendar days, both included.
    struct DaySpan {
        QDate start;
        QDate end;
        friend bool operator==(const DaySpan &, const DaySpan &) = default;
    };
    // What the server receives; none means no bound on that side.
    struct DayRange {
        std::optional<QDate> from;
        std::optional<QDate> to;
        friend bool operator==(const DayRange &, const DayRange &) = default;
    };

    // The desktop's pickers, replaceable so tests never drive a native dialog.
    // An empty hook means the app's own (date-range dialog, the system's save
    // dialog, the system's opener).
    using RangePicker = std::function<void(QWidget *sheet, const DaySpan &initial, const QDate &first,
                                           const QDate &last, std::function<void(std::optional<DaySpan>)> done)>;
    // The path to save to, or empty when the user cancelled.
    using PathChooser = std::function<QString(QWidget *parent, const QString &suggestedPath)>;
    // Opens the saved file; `failed` runs when nothing opened it, at once or
    // later (never once context is gone).
    using FileOpener = std::function<void(const QUrl &file, QObject *context, std::function<void()> failed)>;
    struct Hooks {
        RangePicker pickRange;
        PathChooser choosePath;
        FileOpener openFile;
    };

    DownloadReportSheet(ApiService &api, Session &session, std::optional<TxnType> type, Hooks hooks = {},
                        QWidget *parent = nullptr);

    // Shows the sheet over from's navigator; done runs when it closes (after a
    // saved report or when dismissed).
    static void show(ApiService &api, Session &session, QWidget *from, std::optional<TxnType> type, QObject *context,
                     std::function<void()> done = {}, Hooks hooks = {});
    // The home screen's way in (arg: "income", "expense" or nothing).
    static HomeRoutes::Opener homeOpener(ApiService &api, Session &session, Hooks hooks = {});

    // The days sent for a preset, from the local calendar day `today`. A
    // custom range given backwards is put in order, since the server refuses
    // a start after the end.
    static DayRange rangeFor(RangePreset preset, const std::optional<DaySpan> &custom, const QDate &today);
    // "tarvik-" + the book's slug + "-" + yyyyMMdd-HHmmss + ".pdf".
    static QString fileNameFor(const std::optional<QString> &bookName, const QDateTime &localNow);

    std::optional<TxnType> type() const { return m_type; }
    RangePreset preset() const { return m_preset; }
    std::optional<DaySpan> custom() const { return m_custom; }
    bool includeImages() const { return m_includeImages; }
    bool isBusy() const { return m_busy; }

private:
    void setupHeader();
    void setupChoices();
    void setupActions();
    void render();
    void choosePreset(int index);
    void pickCustomRange(std::function<void()> then = {});
    void download();
    void fetch();
    void saveAs(const DownloadedFile &file);
    void fail(const QString &message);
    void setBusy(bool busy);
    QString fileName() const;

    ApiService &m_api;
    Session &m_session;
    Hooks m_hooks;
    std::optional<TxnType> m_type;
    RangePreset m_preset = RangePreset::ThisMonth;
    std::optional<DaySpan> m_custom;
    bool m_includeImages = false;
    bool m_busy = false;
    bool m_picking = false;
    CallHandle m_call;

    SegmentedControl *m_typeSegmented = nullptr;
    QWidget *m_rangeChips = nullptr;
    QList<Button *> m_chips;
    Button *m_customRangeRow = nullptr;
    QAbstractButton *m_includeImagesRow = nullptr;
    Button *m_downloadButton = nullptr;
};
