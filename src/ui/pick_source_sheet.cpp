/*
 * Builds a sheet of source choices and brings the user's click back to the caller as one answer.
 * showPickSourceSheet finds the navigator from the given widget and hands it a new
 * PickSourceSheet; a clicked row finishes that sheet with its PickSource as an int, and the result
 * callback turns the int back into the enum. Only that int travels between the two ends, so both
 * must use the same enum values.
 */
#include "ui/pick_source_sheet.h"

#include "platform/image_picker.h"
#include "ui/icon.h"
#include "ui/kit/divider_line.h"
#include "ui/kit/text_label.h"
#include "ui/metrics.h"
#include "ui/navigator.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// One choice: the icon on a rounded square of its colour at 12%, then the label.
class SourceRow : public QAbstractButton {
public:
    SourceRow(const QString &icon, ColorRole role, const QString &label, bool danger, QWidget *parent)
        : QAbstractButton(parent), m_icon(icon), m_role(role), m_danger(danger) {
        setText(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(56);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // The base button draws nothing itself, so the whole row is painted here from back to front:
    // hover shade, tinted tile, icon, label.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            QPainterPath hover;
            hover.addRoundedRect(QRectF(rect()), Metrics::kRadius12, Metrics::kRadius12);
            QColor shade = themeColor(ColorRole::Text);
            shade.setAlphaF(0.04);
            p.fillPath(hover, shade);
        }
        const QColor color = themeColor(m_role);
        QColor tint = color;
        tint.setAlphaF(0.12);
        // In the 56-pixel row the tile sits at y = (56 - 40) / 2 = 8 and spans 8 to 48 both ways;
        // the 9-pixel inset leaves the icon 22 by 22.
        const QRectF square(8, (height() - 40) / 2.0, 40, 40);
        QPainterPath tile;
        tile.addRoundedRect(square, Metrics::kRadius12, Metrics::kRadius12);
        p.fillPath(tile, tint);
        Icon::paint(&p, square.adjusted(9, 9, -9, -9), m_icon, color);
        p.setFont(themeFont(TextStyle::BodyStrong));
        p.setPen(themeColor(m_danger ? ColorRole::Danger : ColorRole::Text));
        // The tile ends at x = 48, so the text starts at 62 and is width - 70 wide: it stops 8
        // pixels from the right edge, matching the tile's inset on the left.
        p.drawText(QRectF(square.right() + 14, 0, width() - square.right() - 22, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    // The shade depends on underMouse(), so it would linger or come late without a repaint on
    // entering and leaving.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_icon;
    ColorRole m_role;
    bool m_danger;
};

} // namespace

PickSourceSheet::PickSourceSheet(const PickSourceLabels &labels, bool cameraRow, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pickSourceSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::kSpace12, 0, Metrics::kSpace12, Metrics::kSpace16);
    column->setSpacing(Metrics::kSpace2);
    auto *title = new TextLabel(labels.title, TextStyle::TitleMedium, ColorRole::Text, this);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    title->setContentsMargins(Metrics::kSpace8, 0, Metrics::kSpace8, Metrics::kSpace8);
    column->addWidget(title);

    auto addRow = [this, column](const QString &name, const QString &icon, ColorRole role, const QString &label,
                                 PickSource source, bool danger) {
        auto *row = new SourceRow(icon, role, label, danger, this);
        row->setObjectName(name);
        // The navigator is looked up at the click and not while the rows are built, because the
        // sheet is constructed before it is handed to a navigator.
        connect(row, &QAbstractButton::clicked, this, [this, source] {
            if (Navigator *navigator = Navigator::of(this))
                navigator->finish(this, int(source));
        });
        column->addWidget(row);
    };
    if (cameraRow)
        addRow(QStringLiteral("pickCamera"), QStringLiteral("photo_camera"), ColorRole::Info, labels.camera,
               PickSource::Camera, false);
    addRow(QStringLiteral("pickGallery"), QStringLiteral("photo_library"), ColorRole::AccentPurple, labels.gallery,
           PickSource::Gallery, false);
    if (labels.file)
        addRow(QStringLiteral("pickFile"), QStringLiteral("description"), ColorRole::Attention, *labels.file,
               PickSource::File, false);
    if (labels.remove) {
        column->addSpacing(Metrics::kSpace4);
        column->addWidget(new DividerLine(Qt::Horizontal, 0, this));
        column->addSpacing(Metrics::kSpace4);
        addRow(QStringLiteral("pickRemove"), QStringLiteral("delete"), ColorRole::Danger, *labels.remove,
               PickSource::Remove, true);
    }
}

void showPickSourceSheet(QWidget *from, const PickSourceLabels &labels, QObject *context,
                         std::function<void(std::optional<PickSource>)> done) {
    // Without a navigator no sheet opens and done is not called.
    Navigator *navigator = Navigator::of(from);
    if (!navigator)
        return;
    navigator->showSheet(
        new PickSourceSheet(labels, ImagePicker::hasCamera()), context,
        [done = std::move(done)](const QVariant &result) {
            // An empty done is accepted; calling an empty std::function would throw.
            if (!done)
                return;
            // Validity has to be tested before the value: toInt() gives 0 for an invalid variant,
            // and 0 is also PickSource::Camera.
            if (result.isValid())
                done(PickSource(result.toInt()));
            else
                done(std::nullopt);
        },
        SheetOptions::menuFrom(from));
}
