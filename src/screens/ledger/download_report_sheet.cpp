/*
 * Lets the user choose type, dates and pictures for a report, then fetches the PDF and stores it.
 * The controls' handlers write the choices into member fields, and render() copies those fields
 * back to the widgets. download() first asks for dates if a custom range has none, then fetch()
 * requests the file and tries to save it in place, with saveAs() as the fallback. m_busy and
 * m_picking keep a second download or date dialog from starting meanwhile. The sheet may be gone
 * when a later step answers, so those callbacks hold it through a QPointer.
 */
#include "screens/ledger/download_report_sheet.h"

#include "api/api_service.h"
#include "api/ledger_api.h"
#include "api/session.h"
#include "core/clock.h"
#include "core/private_files.h"
#include "l10n/app_localizations.h"
#include "l10n/date_text.h"
#include "l10n/locale_controller.h"
#include "platform/save_pdf_in_place.h"
#include "platform/url_opener.h"
#include "ui/date_picker_dialog.h"
#include "ui/flow_layout.h"
#include "ui/icon.h"
#include "ui/kit/button.h"
#include "ui/kit/initials_tile.h"
#include "ui/kit/labelled_row.h"
#include "ui/kit/segmented_control.h"
#include "ui/kit/switch.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/save_as.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace {

using RangePreset = DownloadReportSheet::RangePreset;
using DaySpan = DownloadReportSheet::DaySpan;

QString couldNotOpen() { return AppLocalizations::current().pdfNotOpened(); }

// A calendar on which the first tap marks the start day and the second the
// end day, the days between shaded in the book's tint.
class RangeDialog : public QWidget {
public:
    // Opens with the span already chosen, if any, and limits the calendar to the days from first
    // to last. The dialog reports only through Navigator::finish().
    RangeDialog(const DaySpan &initial, const QDate &first, const QDate &last) : m_span(initial) {
        setObjectName(QStringLiteral("reportRangeDialog"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace20, Metrics::kPageSide, Metrics::kSpace16);
        column->setSpacing(Metrics::kSpace10);
        column->addWidget(new TextLabel(tr2(QStringLiteral("Rango de fechas"), QStringLiteral("Date range")),
                                        TextStyle::TitleMedium, ColorRole::Text, this));
        m_summary = new TextLabel({}, TextStyle::BodyStrong, ColorRole::Primary, this);
        m_summary->setObjectName(QStringLiteral("reportRangeSummary"));
        column->addWidget(m_summary);
        m_calendar = new QCalendarWidget(this);
        m_calendar->setObjectName(QStringLiteral("reportRangeCalendar"));
        m_calendar->setDateRange(first, last);
        // Selecting the end day makes the calendar open on the month where the span ends.
        m_calendar->setSelectedDate(initial.end);
        QPalette pal = m_calendar->palette();
        pal.setColor(QPalette::Highlight, AppColors::indigo());
        pal.setColor(QPalette::HighlightedText, themeColor(ColorRole::OnPrimary));
        m_calendar->setPalette(pal);
        DatePickerDialog::dress(m_calendar);
        // Left to its hint, a calendar squeezes its weeks into 20-pixel rows.
        m_calendar->setMinimumHeight(260);
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &day) { tap(day); });
        column->addWidget(m_calendar);
        auto *row = new QHBoxLayout;
        row->setSpacing(Metrics::kSpace10);
        auto *cancel = new Button(tr2(QStringLiteral("Cancelar"), QStringLiteral("Cancel")), Button::Kind::Outline, this);
        cancel->setObjectName(QStringLiteral("reportRangeCancel"));
        cancel->setCompact(true);
        m_ok = new Button(tr2(QStringLiteral("Aceptar"), QStringLiteral("OK")), Button::Kind::Primary, this);
        m_ok->setObjectName(QStringLiteral("reportRangeOk"));
        m_ok->setCompact(true);
        row->addWidget(cancel);
        row->addWidget(m_ok);
        column->addLayout(row);
        connect(cancel, &QPushButton::clicked, this, [this] { Navigator::of(this)->finish(this); });
        // The span leaves as a list of exactly two dates, the shape pickWithDialog() looks for.
        // Cancel finishes without such a list.
        connect(m_ok, &QPushButton::clicked, this, [this] {
            if (m_span.start.isValid() && m_span.end.isValid())
                Navigator::of(this)->finish(this, QVariantList{m_span.start, m_span.end});
        });
        render();
    }

private:
    // A tap begins a new span when none is begun or the last one is complete; otherwise it closes
    // the open one. With 10 to 20 chosen, a tap on 15 leaves 15 with no end, and a tap on 12 then
    // gives 12 to 15 through the swap. Tapping the same day twice gives a span of one day.
    void tap(const QDate &day) {
        if (!m_span.start.isValid() || m_span.end.isValid()) {
            m_span = {day, QDate()};
        } else {
            m_span.end = day;
            if (m_span.end < m_span.start)
                std::swap(m_span.start, m_span.end);
        }
        render();
    }
    void render() {
        // A null date clears the format of every day. Without this, days of the former span would
        // stay shaded beside the new one.
        m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
        QTextCharFormat inside;
        inside.setBackground(AppColors::brandTint());
        inside.setForeground(AppColors::navy());
        // Both ends are shaded too. A half-chosen span shades nothing, shows "…" for its end and
        // keeps OK disabled.
        if (m_span.start.isValid() && m_span.end.isValid())
            for (QDate d = m_span.start; d <= m_span.end && d.isValid(); d = d.addDays(1))
                m_calendar->setDateTextFormat(d, inside);
        const QString end = m_span.end.isValid() ? DateText::date(m_span.end) : QStringLiteral("…");
        m_summary->setText(DateText::date(m_span.start) + QStringLiteral("  →  ") + end);
        m_ok->setEnabled(m_span.start.isValid() && m_span.end.isValid());
    }

    DaySpan m_span;
    QCalendarWidget *m_calendar;
    TextLabel *m_summary;
    Button *m_ok;
};

// Stands in for the pickRange hook when the caller gives none. It answers with nothing even when
// there is no navigator, because pickCustomRange() clears m_picking only once it gets an answer.
void pickWithDialog(QWidget *sheet, const DaySpan &initial, const QDate &first, const QDate &last,
                    std::function<void(std::optional<DaySpan>)> done) {
    Navigator *navigator = Navigator::of(sheet);
    if (!navigator)
        return done(std::nullopt);
    navigator->showDialog(new RangeDialog(initial, first, last), sheet, [done](const QVariant &result) {
        // A dialog closed without a choice gives an empty list here, which becomes "no span".
        const QVariantList days = result.toList();
        if (days.size() == 2)
            done(DaySpan{days[0].toDate(), days[1].toDate()});
        else
            done(std::nullopt);
    });
}

void openWithSystem(const QUrl &file, QObject *context, std::function<void()> failed) {
    UrlOpener::open(file, context, std::move(failed));
}

} // namespace

// Turns a preset into the days to ask for, both ends included in the presets that have them. With
// today on 15 March, ThisMonth is 1 to 15 March, Last3Months is 1 January to 15 March and ThisYear
// happens to be the same. AllTime gives an empty range, and so does Custom without two valid
// dates.
DownloadReportSheet::DayRange DownloadReportSheet::rangeFor(RangePreset preset, const std::optional<DaySpan> &custom,
                                                            const QDate &today) {
    const QDate monthStart(today.year(), today.month(), 1);
    switch (preset) {
    case RangePreset::ThisMonth: return {monthStart, today};
    // Counting back from the first of the month gives this month and the two before it, across a
    // new year as well: from 10 January the range starts on 1 November.
    case RangePreset::Last3Months: return {monthStart.addMonths(-2), today};
    case RangePreset::ThisYear: return {QDate(today.year(), 1, 1), today};
    case RangePreset::AllTime: return {};
    case RangePreset::Custom:
        if (!custom || !custom->start.isValid() || !custom->end.isValid())
            return {};
        // The ends are put in order here as well, since this function takes any span and not just
        // those that pickCustomRange() has sorted.
        return {qMin(custom->start, custom->end), qMax(custom->start, custom->end)};
    }
    return {};
}

// Hyphens at either end of the slug are cut, so "-my-shop-" becomes "my-shop" and no doubled
// hyphen appears where the parts join. A slug made of hyphens alone is empty after that and falls
// back to "report". The time runs to the second, so two reports of one book get different names
// unless they fall in the same second.
QString DownloadReportSheet::fileNameFor(const std::optional<QString> &bookName, const QDateTime &localNow) {
    static const QRegularExpression edges(QStringLiteral("^-+|-+$"));
    QString slug = PrivateFiles::slug(bookName.value_or(QString()), QStringLiteral("report")).toLower();
    slug.remove(edges);
    if (slug.isEmpty())
        slug = QStringLiteral("report");
    return QStringLiteral("tarvik-") + slug + u'-' + localNow.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
           QStringLiteral(".pdf");
}

DownloadReportSheet::DownloadReportSheet(ApiService &api, Session &session, std::optional<TxnType> type, Hooks hooks,
                                         QWidget *parent)
    : QWidget(parent), m_api(api), m_session(session), m_hooks(std::move(hooks)), m_type(type) {
    setObjectName(QStringLiteral("downloadReportSheet"));
    // Hooks left empty get the real dialog and the system opener, so later code calls both without
    // a check. choosePath gets no default here and goes to SaveAs::save() as it came.
    if (!m_hooks.pickRange)
        m_hooks.pickRange = pickWithDialog;
    if (!m_hooks.openFile)
        m_hooks.openFile = openWithSystem;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kPageSide, Metrics::kSpace4, Metrics::kPageSide, Metrics::kSpace20);
    column->setSpacing(Metrics::kSpace10);
    // The three setup steps append to the one column, so their order is the order on screen. They
    // also create the widgets that render() touches, which is why it comes last.
    setupHeader();
    setupChoices();
    setupActions();
    render();
}

void DownloadReportSheet::setupHeader() {
    auto *row = new QHBoxLayout;
    row->setSpacing(Metrics::kRowGap);
    auto *pdf = new InitialsTile(QString(), Metrics::kLeadLarge, this);
    pdf->setBrand();
    pdf->setIconName(QStringLiteral("picture_as_pdf"));
    pdf->setCornerRadius(Metrics::kRadius14);
    row->addWidget(pdf, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(Metrics::kTextGap);
    auto *title = new TextLabel(tr2(QStringLiteral("Descargar reporte"), QStringLiteral("Download report")),
                                TextStyle::TitleMedium, ColorRole::Text, this);
    auto *line = new TextLabel(tr2(QStringLiteral("Genera un PDF con las transacciones del asunto a controlar activo."),
                                   QStringLiteral("Generate a PDF with transactions from the active issue to track.")),
                               TextStyle::Small, ColorRole::Muted, this);
    line->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    // The cast relies on the constructor having installed a QVBoxLayout before the setup steps
    // run.
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    layout()->addItem(new QSpacerItem(0, 6));
}

void DownloadReportSheet::setupChoices() {
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto caption = [this](const QString &es, const QString &en) {
        return new TextLabel(tr2(es, en), TextStyle::Label, ColorRole::Muted, this);
    };
    column->addWidget(caption(QStringLiteral("Qué exportar"), QStringLiteral("What to export")));
    m_typeSegmented = new SegmentedControl({tr2(QStringLiteral("Todos"), QStringLiteral("All")),
                                            tr2(QStringLiteral("Ingresos"), QStringLiteral("Income")),
                                            tr2(QStringLiteral("Gastos"), QStringLiteral("Expense"))},
                                           this);
    m_typeSegmented->setObjectName(QStringLiteral("reportType"));
    m_typeSegmented->setSegmentNames(
        {QStringLiteral("reportTypeAll"), QStringLiteral("reportTypeIncome"), QStringLiteral("reportTypeExpense")});
    // The positions are fixed as 0 for all, 1 for income and 2 for expense, and render() maps them
    // back the same way. Position 0 leaves m_type empty, which sets no type in the filter.
    connect(m_typeSegmented, &SegmentedControl::currentChanged, this, [this](int index) {
        m_type = index == 1   ? std::optional(TxnType::Income)
                 : index == 2 ? std::optional(TxnType::Expense)
                              : std::nullopt;
    });
    column->addWidget(m_typeSegmented);
    column->addSpacing(Metrics::kSpace4);

    column->addWidget(caption(QStringLiteral("Rango de fechas"), QStringLiteral("Date range")));
    m_rangeChips = new QWidget(this);
    m_rangeChips->setObjectName(QStringLiteral("rangeChips"));
    auto *flow = new FlowLayout(m_rangeChips, 8);
    const QStringList labels{tr2(QStringLiteral("Este mes"), QStringLiteral("This month")),
                             tr2(QStringLiteral("Últimos 3 meses"), QStringLiteral("Last 3 months")),
                             tr2(QStringLiteral("Este año"), QStringLiteral("This year")),
                             tr2(QStringLiteral("Todo el historial"), QStringLiteral("All time")),
                             tr2(QStringLiteral("Personalizado"), QStringLiteral("Custom"))};
    // The names, the labels and the values of RangePreset must keep one order, because the loop
    // index picks from both lists and is later cast to the preset.
    const QStringList names{QStringLiteral("rangeThisMonth"), QStringLiteral("rangeLast3Months"),
                            QStringLiteral("rangeThisYear"), QStringLiteral("rangeAllTime"),
                            QStringLiteral("rangeCustom")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *chip = new Button(labels[i], Button::Kind::Chip, m_rangeChips);
        chip->setObjectName(names[i]);
        // Tall enough for the pill's radius, which the style draws square on a shorter button.
        chip->setMinimumHeight(34);
        if (i == int(RangePreset::Custom))
            chip->setIconName(QStringLiteral("calendar_today"));
        connect(chip, &QPushButton::clicked, this, [this, i] { choosePreset(i); });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column->addWidget(m_rangeChips);

    m_customRangeRow = new Button({}, Button::Kind::Outline, this);
    m_customRangeRow->setObjectName(QStringLiteral("customRangeRow"));
    m_customRangeRow->setIconName(QStringLiteral("date_range"));
    m_customRangeRow->setFixedHeight(48);
    connect(m_customRangeRow, &QPushButton::clicked, this, [this] { pickCustomRange(); });
    column->addWidget(m_customRangeRow);
    column->addSpacing(Metrics::kSpace4);

    auto *pictures = new LabelledRow(
        tr2(QStringLiteral("Incluir imágenes adjuntas"), QStringLiteral("Include attached images")), this);
    pictures->setObjectName(QStringLiteral("includeImagesRow"));
    pictures->setCaption(tr2(QStringLiteral("Solo funciona con fotos (JPG, PNG, WEBP). El PDF será más pesado."),
                             QStringLiteral("Only works for photos (JPG, PNG, WEBP). The PDF will be larger.")));
    pictures->setIcon(QStringLiteral("image"), ColorRole::Primary);
    pictures->setFramed(true);
    pictures->addSwitch()->setObjectName(QStringLiteral("includeImagesSwitch"));
    m_includeImagesRow = pictures;
    // The handler listens to clicked, which Qt emits for a user's press but not for setChecked(),
    // so the setChecked() call in render() does not lead back here.
    connect(pictures, &QAbstractButton::clicked, this, [this](bool on) {
        m_includeImages = on;
        render();
    });
    column->addWidget(pictures);
}

void DownloadReportSheet::setupActions() {
    m_downloadButton = new Button(tr2(QStringLiteral("Descargar PDF"), QStringLiteral("Download PDF")),
                                  Button::Kind::Gradient, this);
    m_downloadButton->setObjectName(QStringLiteral("downloadPdfButton"));
    m_downloadButton->setIconName(QStringLiteral("picture_as_pdf"));
    connect(m_downloadButton, &QPushButton::clicked, this, &DownloadReportSheet::download);
    layout()->addItem(new QSpacerItem(0, 6));
    layout()->addWidget(m_downloadButton);
}

// Brings every control in line with the fields and can be run at any time after setup. Handlers
// change a field first and call this afterwards.
void DownloadReportSheet::render() {
    // Should this call emit currentChanged, the handler only stores the type that m_type already
    // holds.
    m_typeSegmented->setCurrentIndex(!m_type ? 0 : *m_type == TxnType::Income ? 1 : 2);
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setCheckable(true);
        // A checkable button flips itself when clicked, so a tap on the chip already chosen would
        // turn it off. Setting all the chips from m_preset puts it back on.
        m_chips[i]->setChecked(i == int(m_preset));
    }
    // The chip's icon takes the colour of its state.
    m_chips.last()->setIconName(QStringLiteral("calendar_today"));
    m_customRangeRow->setVisible(m_preset == RangePreset::Custom);
    // m_custom outlives a switch to another preset, so coming back to Custom shows the earlier
    // dates again.
    m_customRangeRow->setCaption(m_custom ? DateText::date(m_custom->start) + QStringLiteral("  →  ") +
                                                DateText::date(m_custom->end)
                                          : tr2(QStringLiteral("Elegir fechas"), QStringLiteral("Pick dates")));
    m_includeImagesRow->setChecked(m_includeImages);
    m_downloadButton->setBusy(m_busy);
    updateGeometry();
}

void DownloadReportSheet::choosePreset(int index) {
    m_preset = RangePreset(index);
    render();
    // The date dialog opens by itself only while no custom dates exist. After that, the row under
    // the chips is the way to change them.
    if (m_preset == RangePreset::Custom && !m_custom)
        pickCustomRange();
}

// Asks for a span and runs then after any answer, a cancelled one included, so then has to check
// m_custom itself. Cancelling keeps the dates chosen before, if there were any.
void DownloadReportSheet::pickCustomRange(std::function<void()> then) {
    if (m_picking)
        return;
    const QDate today = m_session.today();
    // The dialog starts from the earlier custom span or, failing that, from the first of this
    // month to today.
    const DaySpan initial = m_custom.value_or(DaySpan{QDate(today.year(), today.month(), 1), today});
    // This stays set until the callback below runs, and meanwhile both download() and this method
    // return at once. A pickRange hook must therefore always answer, with an empty value when the
    // user cancels.
    m_picking = true;
    QPointer<DownloadReportSheet> self(this);
    // The days on offer run from 1 January five years back to 1 January next year: in 2025, from 1
    // January 2020 to 1 January 2026.
    m_hooks.pickRange(
        this, initial, QDate(today.year() - 5, 1, 1), QDate(today.year() + 1, 1, 1),
        [self, then](std::optional<DaySpan> picked) {
            if (!self)
                return;
            self->m_picking = false;
            if (picked && picked->start.isValid() && picked->end.isValid()) {
                // A hook may return the two days in either order, so they are sorted before they
                // are stored and shown.
                self->m_custom = DaySpan{qMin(picked->start, picked->end), qMax(picked->start, picked->end)};
                self->m_preset = RangePreset::Custom;
            }
            self->render();
            if (then)
                then();
        });
}

void DownloadReportSheet::download() {
    if (m_busy || m_picking)
        return;
    // Without dates, rangeFor() would return an empty range, the same as for AllTime, and the
    // report would cover the whole history. So the dates are asked for first, and a cancelled
    // dialog ends the attempt without a request.
    if (m_preset == RangePreset::Custom && !m_custom) {
        QPointer<DownloadReportSheet> self(this);
        pickCustomRange([self] {
            if (self && self->m_custom)
                self->fetch();
        });
        return;
    }
    fetch();
}

void DownloadReportSheet::fetch() {
    // Checked again here because the date dialog's callback comes straight to this method and not
    // through download().
    if (m_busy)
        return;
    setBusy(true);
    // The book's records are dated by its own day, so its presets end there.
    const DayRange days = rangeFor(m_preset, m_custom, m_session.today());
    ReportFilter filter;
    filter.type = m_type;
    filter.from = days.from;
    filter.to = days.to;
    filter.includeImages = m_includeImages;
    // The sheet stays busy from here until a later step ends the attempt: fail(), the in-place
    // save or saveAs().
    m_call = m_api.ledger().downloadReportBytes(filter, this, [this](Result<DownloadedFile> file) {
        if (!file.ok())
            return fail(couldNotOpen());
        // A copy is taken because saving may finish after this callback has returned, and both the
        // bytes and the path are still needed then.
        const DownloadedFile got = file.value();
        QPointer<DownloadReportSheet> self(this);
        // If the file could not be stored in place, the user is asked for a location and the sheet
        // stays busy meanwhile. If it was, the fetched copy at got.path is removed and the sheet
        // closes itself.
        savePdfInPlace(got.bytes, fileName(), [self, got](bool saved) {
            if (!self)
                return;
            if (!saved)
                return self->saveAs(got);
            QFile::remove(got.path);
            self->setBusy(false);
            if (Navigator *navigator = Navigator::of(self))
                navigator->finish(self);
        });
    });
}

// Saves the bytes already in memory where the user chooses, then closes the sheet and opens the
// file. Cancelling or failing leaves the sheet open with its choices, but the fetched copy is gone
// by then, so another try downloads the report again.
void DownloadReportSheet::saveAs(const DownloadedFile &file) {
    QPointer<DownloadReportSheet> self(this);
    const SaveAs::Request request{fileName(), tr2(QStringLiteral("Guardar reporte"), QStringLiteral("Save report")),
                                  tr2(QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral("PDF document (*.pdf)")),
                                  QStringLiteral("pdf")};
    const SaveAs::Outcome saved = SaveAs::save(this, request, file.bytes, m_hooks.choosePath);
    // The private copy has served its purpose whatever the user chose; only
    // the copy they asked for stays.
    if (QFileInfo(file.path).absoluteFilePath() != QFileInfo(saved.path).absoluteFilePath())
        QFile::remove(file.path);
    // The sheet may have been destroyed while the user was choosing a path. The check comes after
    // the clean-up above, which needs only the two paths and so runs in either case.
    if (!self)
        return;
    if (saved.status == SaveAs::Status::Cancelled)
        return setBusy(false);
    if (saved.status == SaveAs::Status::Failed)
        return fail(tr2(QStringLiteral("No se pudo guardar el PDF ahí. Elige otra carpeta."),
                        QStringLiteral("Could not save the PDF there. Choose another folder.")));
    setBusy(false);
    // The navigator and the opener are copied into locals before finish(), because the sheet and
    // its members may not be there afterwards. From here on the code uses only these locals and
    // saved.
    QPointer<Navigator> navigator = Navigator::of(this);
    const FileOpener open = m_hooks.openFile;
    if (navigator)
        navigator->finish(this);
    const QString shown = QDir::toNativeSeparators(saved.path);
    // The navigator serves as context in place of the closing sheet, and it is also where the
    // message appears if the file cannot be opened. The file is saved by then, so the message
    // names its path.
    open(QUrl::fromLocalFile(saved.path), navigator, [navigator, shown] {
        if (navigator)
            SnackBar::show(navigator, tr2(QStringLiteral("PDF guardado en %1, pero no se pudo abrir."),
                                          QStringLiteral("PDF saved to %1, but it could not be opened."))
                                          .arg(shown));
    });
}

// Ends the attempt and tells the user why. Busy is cleared first, so the button is ready for
// another try while the message shows.
void DownloadReportSheet::fail(const QString &message) {
    setBusy(false);
    SnackBar::show(this, message);
}

// Changing the flag together with render() keeps the download button in step with it, so other
// methods call this and do not set m_busy directly.
void DownloadReportSheet::setBusy(bool busy) {
    m_busy = busy;
    render();
}

// The name is built anew on each call, so the one offered by saveAs() can carry a later time than
// the one tried in place. With no active book the name uses "report".
QString DownloadReportSheet::fileName() const {
    const std::optional<IssueToTrack> book = m_session.activeIssueToTrack();
    return fileNameFor(book ? std::optional(book->name) : std::nullopt, Clock::now());
}

// done runs when the sheet closes, whether or not a report was saved, because the result is
// ignored. Without a navigator around from, no sheet opens and done is not called.
void DownloadReportSheet::show(ApiService &api, Session &session, QWidget *from, std::optional<TxnType> type,
                               QObject *context, std::function<void()> done, Hooks hooks) {
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showSheet(new DownloadReportSheet(api, session, type, std::move(hooks)), context, [done](const QVariant &) {
        if (done)
            done();
    });
}

// The returned opener holds api and session by reference, so both must outlive it. The hooks are
// copied, so the opener can be used more than once.
HomeRoutes::Opener DownloadReportSheet::homeOpener(ApiService &api, Session &session, Hooks hooks) {
    return [&api, &session, hooks](QWidget *home, const QVariant &arg, QObject *context, Navigator::ResultFn done) {
        const QString kind = arg.toString();
        // Only "income" and "expense" preselect a type. Any other argument, a missing one
        // included, leaves it empty and the sheet opens on "All".
        std::optional<TxnType> type;
        if (kind == u"income")
            type = TxnType::Income;
        else if (kind == u"expense")
            type = TxnType::Expense;
        show(
            api, session, home, type, context,
            [done] {
                if (done)
                    done({});
            },
            hooks);
    };
}
