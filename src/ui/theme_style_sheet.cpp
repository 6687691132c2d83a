// The one place where the app's style sheet is written. Colours come from the
// theme's roles; the palette-bound ones change with the active book.
#include "core/scratch_folder.h"
#include "ui/icon.h"
#include "ui/metrics.h"
#include "ui/theme.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace {

// Builds the application's style sheet as text: a template holding @names is joined with rules
// generated for the control roles, and the known names are then swapped for colours, a size or a
// picture path. buildStyleSheet() drives this, and its name table also asks chevronPath() for the
// combo box arrow, which records a path and a colour in shared static state without drawing
// anything. writeStylePictures() later draws what was recorded and empties that list, so it
// belongs after buildStyleSheet() and before a widget showing the arrow is polished.
// stylePicturesPending() tells whether such drawing is still waiting.
QString hex(const QColor &c) { return c.name(QColor::HexRgb); }

// Moves each channel of a towards b in a straight line: t = 0 gives a, t = 1 gives b. With a
// channel of 55 in a, 255 in b and t = 0.45, the result is 55 + 200 * 0.45 = 145. The callers here
// keep t between 0 and 1.
QString mix(const QColor &a, const QColor &b, qreal t) {
    // Alpha is left out of the blend, so the result is opaque even when a or b is see-through;
    // washOnSurface() relies on this and passes the alpha as t instead.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t))
        .name();
}

// Pictures the style sheet refers to by path live in the app's scratch
// folder. Drawing and encoding one costs more than the rest of the start, so
// the sheet only names it; writeStylePictures() draws it before the first
// widget that shows it is polished.
struct StylePictures {
    // Read once, when the shared instance is built. An empty path means there is no folder to draw
    // into, and chevronPath() then records nothing.
    QString dir = ScratchFolder::path();
    // Colour name to file path, for pictures already named. Entries stay after the file is
    // written, so going back to an earlier colour finds its path again without a new drawing.
    QHash<QString, QString> paths;
    // File path to the colour to draw it in: the work left for writeStylePictures(), which empties
    // it.
    QHash<QString, QColor> pending;
};

// The single instance behind chevronPath(), stylePicturesPending() and writeStylePictures(). Being
// a static inside a function, it is built on the first call, so the scratch folder is asked for
// then and not during program start-up before main. Its hashes have no lock, so these functions
// must not run on several threads at once.
StylePictures &stylePictures() {
    static StylePictures pictures;
    return pictures;
}

// Gives the path of the combo box arrow in this colour and, the first time a colour is seen,
// queues its drawing. The path may come back before the file exists.
QString chevronPath(const QColor &color) {
    StylePictures &pictures = stylePictures();
    // The name has the form #rrggbb without alpha, so two colours that differ in alpha alone share
    // one picture.
    const QString key = color.name();
    // A known colour returns here and is not queued again, so rebuilding the sheet with the same
    // colour leaves no new work behind.
    if (auto it = pictures.paths.constFind(key); it != pictures.paths.constEnd())
        return *it;
    // Nothing is stored in this case, and the sheet ends up with an empty url() for the arrow.
    if (pictures.dir.isEmpty())
        return {};
    // mid(1) drops the leading #, so #336699 becomes expand_more_336699.png. The colour in the
    // name keeps pictures for different themes apart in the one folder.
    const QString path = QDir(pictures.dir).filePath(QStringLiteral("expand_more_%1.png").arg(key.mid(1)));
    pictures.paths.insert(key, path);
    // Keyed by path, since the path is what writeStylePictures() saves to; the colour is all else
    // it needs.
    pictures.pending.insert(path, color);
    return path;
}

// A template, not yet a valid sheet: each @name needs a row in the table in buildStyleSheet().
// Order matters, as of two rules with equally specific selectors the later one wins: compact and
// small follow the plain kind rules in order to override their sizes. Heights exclude the border,
// so an outline button has a min-height of 52px plus two 1px borders to match the 54px of a
// borderless primary one, and 42px plus 2 to match the compact 44px.
const char *kSheet = R"QSS(
QToolTip { color: @onPrimary; background: @snack; border: none; padding: 6px 10px; border-radius: 8px; }
QMenu { background: @surface; border: 1px solid @divider; border-radius: 12px; padding: 6px; }
QMenu::item { padding: 8px 16px; border-radius: 8px; color: @text; }
QMenu::item:selected { background: @tint; color: @primary; }
QMenu::separator { height: 1px; background: @divider; margin: 4px 8px; }

QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox {
    background: @field; border: 1px solid @field; border-radius: 16px; color: @text;
    selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit, QAbstractSpinBox, QComboBox { padding: 14px 16px; }
QPlainTextEdit, QTextEdit { padding: 10px 12px; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
    background: @surface; border: 1px solid @primary;
}
QLineEdit:disabled, QComboBox:disabled { color: @hint; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px; border: none; }
QComboBox::down-arrow { image: url(@chevron); width: 20px; height: 20px; }
QComboBox QAbstractItemView {
    background: @surface; border: 1px solid @divider; outline: 0; padding: 4px;
    selection-background-color: @tint; selection-color: @primary;
}

QFrame[field="true"] { background: @field; border: 1px solid @field; border-radius: 16px; }
QFrame[field="true"][focused="true"] { background: @surface; border: 2px solid @primary; }
QFrame[field="true"][error="true"] { border: 1px solid @danger; }
QFrame[field="true"][error="true"][focused="true"] { border: 2px solid @danger; }
QFrame[field="true"] QLineEdit, QFrame[field="true"] QPlainTextEdit, QFrame[field="true"] QComboBox {
    background: transparent; border: none; padding: 0px; border-radius: 0px;
}
QFrame[searchBox="true"] { background: @surface; border: 1px solid @divider; border-radius: 14px; }
QFrame[searchBox="true"][accent="income"][focused="true"] { border: 2px solid @income; }
QFrame[searchBox="true"][accent="expense"][focused="true"] { border: 2px solid @expense; }
QFrame[searchBox="true"] QLineEdit { background: transparent; border: none; padding: 0px; border-radius: 0px; }

QPushButton {
    color: @text; background: @surface; border: 1px solid @divider; border-radius: 12px;
    padding: 8px 14px; font-weight: 600;
}
QPushButton:hover { background: @background; }
QPushButton:disabled { color: @hint; }
QPushButton[kind="primary"], QPushButton[kind="gradient"], QPushButton[kind="danger"] {
    color: @onPrimary; background: @primary; border: none; border-radius: 16px;
    min-height: 54px; padding: 0px 20px; font-size: 16px; font-weight: 700;
}
QPushButton[kind="primary"]:hover { background: @primaryHover; }
QPushButton[kind="primary"]:pressed { background: @dark; }
QPushButton[kind="primary"]:disabled { background: @primaryDisabled; color: @onPrimary; }
QPushButton[kind="gradient"] {
    background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 @bright, stop:0.55 @primary, stop:1 @dark);
}
QPushButton[kind="gradient"]:pressed { background: @dark; }
QPushButton[kind="gradient"]:disabled { background: @primaryDisabled; color: @onPrimary; }
QPushButton[kind="danger"] { background: @danger; }
QPushButton[kind="danger"]:pressed { background: @dangerPressed; }
QPushButton[kind="danger"]:disabled { background: @dangerDisabled; color: @onPrimary; }
QPushButton[kind="outline"] {
    color: @primary; background: @surface; border: 1px solid @divider; border-radius: 16px;
    min-height: 52px; padding: 0px 20px; font-size: 16px; font-weight: 600;
}
QPushButton[kind="outline"]:hover { border-color: @primary; }
QPushButton[kind="outline"]:pressed { background: @tint; }
QPushButton[kind="outline"]:disabled { color: @hint; }
QPushButton[kind="outline"][destructive="true"] { color: @danger; border-color: @danger; }
QPushButton[compact="true"] { min-height: 44px; font-size: 14px; border-radius: 14px; }
QPushButton[kind="outline"][compact="true"] { min-height: 42px; }
QPushButton[kind="text"] {
    color: @primary; background: transparent; border: none; border-radius: 10px;
    padding: 6px 10px; font-weight: 600;
}
QPushButton[kind="text"]:hover { background: @tint; }
QPushButton[kind="text"]:disabled { color: @hint; }
QPushButton[kind="chip"] {
    color: @muted; background: @surface; border: 1px solid @divider; border-radius: 16px;
    padding: 6px 14px; font-size: 13px; font-weight: 600;
}
QPushButton[kind="chip"]:hover { border-color: @primary; }
QPushButton[kind="chip"]:checked { color: @primary; background: @tint; border-color: @primary; }
QPushButton[kind="segment"] {
    color: @muted; background: transparent; border: none; border-radius: 12px;
    padding: 0px 8px; font-size: 14px; font-weight: 600;
}
QPushButton[kind="segment"]:checked { color: @primary; font-weight: 700; }
QPushButton[kind="link"] {
    color: @primary; background: transparent; border: none; padding: 2px; font-size: 12px;
    font-weight: 500; text-decoration: underline;
}

QPushButton[kind="tonal"] {
    color: @primary; background: @tint; border: none; border-radius: 16px; padding: 8px 16px; font-weight: 600;
}
QPushButton[kind="tonal"]:hover { background: @tintHover; }
QPushButton[kind="tonal"][destructive="true"] {
    color: @danger; background: @dangerTint; min-height: 52px; padding: 0px 16px; font-size: 16px; font-weight: 700;
}
QPushButton[kind="tonal"][destructive="true"]:hover { background: @dangerTintHover; }
QPushButton[kind="tonal"][compact="true"] { font-size: 14px; }
QPushButton[kind="tonal"]:disabled { color: @hint; }
QPushButton[kind="text"][destructive="true"] { color: @danger; }
QPushButton[small="true"] {
    min-height: @smallButton; max-height: @smallButton; padding: 0px 12px; border-radius: 14px; font-size: 13px;
}
QPushButton[kind="text"][muted="true"] { color: @muted; }
QPushButton[kind="text"][destructive="true"]:hover { background: @dangerTint; }
QPushButton[kind="row"] {
    color: @text; background: transparent; border: none; border-radius: 10px; padding: 0px; text-align: left;
}
QPushButton[kind="row"]:hover { background: @field; }
QPushButton[kind="row"][outlined="true"] { background: @surface; border: 1px solid @divider; }
QPushButton[kind="row"][outlined="true"]:hover { background: @background; }
QPushButton[tile="plain"], QPushButton[tile="tinted"] { border-radius: 16px; padding: 0px; text-align: left; }
QPushButton[tile="plain"] { background: @surface; border: 1px solid @divider; }
QPushButton[tile="plain"]:hover { border-color: @primary; }
QPushButton[tile="tinted"] { background: @primaryWash; border: 1px solid @primaryWash; }
QPushButton[tile="tinted"]:hover { border-color: @primary; }

QFrame[card="true"] { background: @surface; border: 1px solid @divider; border-radius: 20px; }
QFrame[card="true"][chosen="true"] { border: 2px solid @primary; }
QFrame[tone="info"], QFrame[tone="warning"], QFrame[tone="danger"], QFrame[tone="neutral"] { border-radius: 14px; }
QFrame[tone="info"] { background: @infoTint; border: 1px solid @infoBorder; }
QFrame[tone="warning"] { background: @warningTint; border: 1px solid @warningBorder; }
QFrame[tone="danger"] { background: @dangerTint; border: 1px solid @dangerBorder; }
QFrame[tone="neutral"] { background: @field; border: 1px solid @divider; }
QFrame[side="income"] { background: @incomeTint; border: none; border-radius: 20px; }
QFrame[side="expense"] { background: @expenseTint; border: none; border-radius: 20px; }
QFrame[side="income"] QLineEdit { background: transparent; border: none; color: @income; }
QFrame[side="expense"] QLineEdit { background: transparent; border: none; color: @expense; }
QFrame[well="true"] { background: @field; border: none; border-radius: 16px; }
QFrame[bar="true"] { background: @surface; border: none; }
QMenu[roomy="true"]::item { min-height: 48px; padding: 0px 24px 0px 16px; }
QFrame[dividerLine="true"] { background: @divider; border: none; min-height: 1px; max-height: 1px; }

QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }
QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }
QScrollBar::handle:vertical { background: @scrollHandle; border-radius: 2px; min-height: 32px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 2px; }
QScrollBar::handle:horizontal { background: @scrollHandle; border-radius: 2px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }

QCheckBox, QRadioButton { color: @text; spacing: 8px; }

/* The month bar's buttons sit on the primary colour: a hovered one stays dark enough for its light glyph. */
QCalendarWidget QToolButton { background: transparent; border: none; border-radius: 8px; color: @onPrimary; padding: 4px; }
QCalendarWidget QToolButton:hover { background: @primaryHover; }
QCalendarWidget QToolButton:pressed { background: @dark; }
)QSS";

// A wash laid on the surface, as one solid colour: the style sheet paints a
// button's background more than once, so a see-through one would deepen.
QString washOnSurface(const Theme &theme, ColorRole role, Wash strength) {
    // The wash carries its strength as alpha, which serves below as the blend amount. A role
    // channel of 55 at alpha 0.1 over a surface channel of 255 gives 255 - 200 * 0.1 = 235, the
    // same colour as painting the wash once over an opaque surface.
    const QColor wash = washed(role, strength);
    return mix(theme.color(ColorRole::Surface), wash, wash.alphaF());
}

// A filled or tonal button in a colour role: the fill, deeper under the mouse
// and paler while disabled; or the role's text on a soft wash of it; a row
// on a soft wash, deeper under the mouse; a text or link button's text; a
// chosen chip's text and border on a soft wash; an outlined button's text and
// its border under the mouse.
QString controlRoleRules(const Theme &theme) {
    // The rules match on the button's role property, whose value must equal controlRoleName() of
    // the role. The text returned still holds @hint, so it has to pass through the name
    // replacement in buildStyleSheet() before Qt can read it.
    QString rules;
    const QColor white(0xFFFFFF);
    for (ColorRole role : controlRoles()) {
        const QColor c = theme.color(role);
        const QString primary = QStringLiteral("QPushButton[kind=\"primary\"][role=\"%1\"]").arg(controlRoleName(role));
        const QString tonal = QStringLiteral("QPushButton[kind=\"tonal\"][role=\"%1\"]").arg(controlRoleName(role));
        const QString row = QStringLiteral("QPushButton[kind=\"row\"][role=\"%1\"]").arg(controlRoleName(role));
        const QString outline = QStringLiteral("QPushButton[kind=\"outline\"][role=\"%1\"]").arg(controlRoleName(role));
        rules += QStringLiteral("%1 { background: %2; }\n").arg(primary, hex(c));
        // One fill serves both states: 12% towards black takes a channel of 200 to 176. Without
        // this rule, a pressed role button would show no change from its resting fill.
        rules += QStringLiteral("%1:hover, %1:pressed { background: %2; }\n").arg(primary, mix(c, QColor(Qt::black), 0.12));
        // The same 45% towards white as @primaryDisabled in the token table, so disabled filled
        // buttons pale alike with or without a role.
        rules += QStringLiteral("%1:disabled { background: %2; }\n").arg(primary, mix(c, white, 0.45));
        rules += QStringLiteral("%1 { color: %2; background: %3; }\n")
                     .arg(tonal, hex(c), washOnSurface(theme, role, Wash::Soft));
        rules += QStringLiteral("%1:hover { background: %2; }\n").arg(tonal, washOnSurface(theme, role, Wash::Strong));
        // Needed although the template already greys disabled tonal buttons: the role rule above
        // is as specific as that one and comes later, so its text colour would win and a disabled
        // button would look enabled.
        rules += QStringLiteral("%1:disabled { color: @hint; }\n").arg(tonal);
        // Text and link buttons take the role as their text; a chip shows it once chosen.
        for (const char *kind : {"text", "link"})
            rules += QStringLiteral("QPushButton[kind=\"%1\"][role=\"%2\"] { color: %3; }\n")
                         .arg(QLatin1String(kind), controlRoleName(role), hex(c));
        // Restricted to :checked, so an unchosen chip keeps the muted look from the template. %2
        // is used twice, giving text and border the same colour.
        rules += QStringLiteral("QPushButton[kind=\"chip\"][role=\"%1\"]:checked { color: %2; background: %3; "
                                "border-color: %2; }\n")
                     .arg(controlRoleName(role), hex(c), washOnSurface(theme, role, Wash::Soft));
        rules += QStringLiteral("%1 { background: %2; }\n").arg(row, washOnSurface(theme, role, Wash::Soft));
        rules += QStringLiteral("%1:hover { background: %2; }\n").arg(row, washOnSurface(theme, role, Wash::Strong));
        // Repeats the resting wash, so a disabled row keeps its colour.
        rules += QStringLiteral("%1:disabled { background: %2; }\n").arg(row, washOnSurface(theme, role, Wash::Soft));
        rules += QStringLiteral("%1 { color: %2; }\n").arg(outline, hex(c));
        // Replaces the template's hover border, which would otherwise turn @primary on a button of
        // another role.
        rules += QStringLiteral("%1:hover { border-color: %2; }\n").arg(outline, hex(c));
        rules += QStringLiteral("%1:pressed { background: %2; }\n").arg(outline, washOnSurface(theme, role, Wash::Soft));
        // Restores the grey text for the same reason as on the tonal button: the role colour set
        // above would otherwise override the template's disabled rule.
        rules += QStringLiteral("%1:disabled { color: @hint; }\n").arg(outline);
    }
    return rules;
}

} // namespace

// Turns true when buildStyleSheet() meets an arrow colour not seen before, and false again after
// writeStylePictures().
bool stylePicturesPending() { return !stylePictures().pending.isEmpty(); }

// Draws each queued arrow and saves it under the path the sheet already names. With nothing queued
// it does nothing, so calling it again is cheap.
void writeStylePictures() {
    StylePictures &pictures = stylePictures();
    // The key is the file path and the value the colour. The size of 20 matches the 20px given to
    // QComboBox::down-arrow in the template, and the .png ending of the path picks the format for
    // save(). Access to the file is restricted once it has been saved.
    for (auto it = pictures.pending.cbegin(); it != pictures.pending.cend(); ++it)
        if (Icon::pixmap(QStringLiteral("expand_more"), *it, 20, 2.0).save(it.key()))
            ScratchFolder::restrict(it.key());
    pictures.pending.clear();
}

// Fills the template in three steps: works out a value for each @name, sorts the names by length,
// then copies the text across once while swapping names for values. It also has a side effect: a
// new arrow colour leaves a picture waiting for writeStylePictures().
QString buildStyleSheet(const Theme &theme) {
    // hex() writes #rrggbb and drops alpha, so a see-through role colour would come out solid
    // here.
    auto c = [&theme](ColorRole role) { return hex(theme.color(role)); };
    const BrandPalette &p = theme.palette();
    const QColor white(0xFFFFFF);
    // Names with their leading @ and the text that replaces them. The order of rows is free, since
    // they are sorted below. A value goes in as it stands, so it must be complete: @smallButton
    // brings its own px, while the template writes the url() around @chevron.
    QList<QPair<QString, QString>> tokens = {
        {QStringLiteral("@primaryDisabled"), mix(p.primary, white, 0.45)},
        {QStringLiteral("@primaryHover"), mix(p.primary, p.bright, 0.35)},
        {QStringLiteral("@dangerDisabled"), mix(theme.color(ColorRole::Danger), white, 0.45)},
        {QStringLiteral("@dangerPressed"), mix(theme.color(ColorRole::Danger), QColor(Qt::black), 0.2)},
        {QStringLiteral("@dangerBorder"), mix(theme.color(ColorRole::Danger), white, 0.76)},
        {QStringLiteral("@dangerTint"), c(ColorRole::DangerTint)},
        {QStringLiteral("@warningBorder"), mix(theme.color(ColorRole::Warning), white, 0.6)},
        {QStringLiteral("@warningTint"), c(ColorRole::WarningTint)},
        {QStringLiteral("@infoBorder"), mix(theme.color(ColorRole::AccentBlue), white, 0.6)},
        {QStringLiteral("@infoTint"), c(ColorRole::AccentBlueTint)},
        {QStringLiteral("@primaryWash"), mix(p.primary, white, 0.93)},
        {QStringLiteral("@tintHover"), mix(p.tint, p.primary, 0.08)},
        {QStringLiteral("@dangerTintHover"),
         mix(theme.color(ColorRole::DangerTint), theme.color(ColorRole::Danger), 0.08)},
        {QStringLiteral("@incomeTint"), c(ColorRole::IncomeTint)},
        {QStringLiteral("@income"), c(ColorRole::Income)},
        {QStringLiteral("@expenseTint"), c(ColorRole::ExpenseTint)},
        {QStringLiteral("@expense"), c(ColorRole::Expense)},
        {QStringLiteral("@scrollHandle"), mix(theme.color(ColorRole::Hint), white, 0.35)},
        {QStringLiteral("@onPrimary"), c(ColorRole::OnPrimary)},
        {QStringLiteral("@background"), c(ColorRole::Background)},
        {QStringLiteral("@chevron"), chevronPath(theme.color(ColorRole::Muted))},
        {QStringLiteral("@divider"), c(ColorRole::Divider)},
        {QStringLiteral("@surface"), c(ColorRole::Surface)},
        {QStringLiteral("@primary"), hex(p.primary)},
        {QStringLiteral("@bright"), hex(p.bright)},
        {QStringLiteral("@danger"), c(ColorRole::Danger)},
        {QStringLiteral("@field"), c(ColorRole::FieldFill)},
        {QStringLiteral("@muted"), c(ColorRole::Muted)},
        {QStringLiteral("@snack"), c(ColorRole::Snack)},
        {QStringLiteral("@dark"), hex(p.dark)},
        {QStringLiteral("@tint"), hex(p.tint)},
        {QStringLiteral("@text"), c(ColorRole::Text)},
        {QStringLiteral("@hint"), c(ColorRole::Hint)},
        {QStringLiteral("@smallButton"), QString::number(Metrics::kSmallButtonHeight) + QStringLiteral("px")},
    };
    // Longest names first, so "@primaryHover" is not read as "@primary".
    std::sort(tokens.begin(), tokens.end(), [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    // The role rules go last because several are only as specific as template rules they must
    // beat, such as a role's fill against the plain primary :hover. They are joined before the
    // replacement so that their own @hint is filled in too.
    const QString source = QString::fromUtf8(kSheet) + controlRoleRules(theme);
    // One pass over the sheet (a replace per name went over all of it 34
    // times, a millisecond of the start): each name becomes its value.
    const QStringView text(source);
    QString sheet;
    // Values can be longer than their names, so a quarter is added to spare regrowing the string;
    // a wrong estimate costs time, not correctness.
    sheet.reserve(source.size() + source.size() / 4);
    // Start of the part of the text not yet copied; everything before it is already in sheet.
    qsizetype from = 0;
    // Searches the source and never the output, so a value that itself contains an @, as a folder
    // path might, is not replaced a second time.
    for (qsizetype at = text.indexOf(u'@'); at >= 0; at = text.indexOf(u'@', from)) {
        sheet += text.sliced(from, at - from);
        const QStringView rest = text.sliced(at);
        // The first match is the longest because of the sort. A name missing from the table can
        // still match a shorter one at its start: @textDim would become the value of @text
        // followed by Dim.
        const auto token = std::find_if(tokens.cbegin(), tokens.cend(),
                                        [rest](const auto &t) { return rest.startsWith(t.first); });
        // An @ that starts no known name is copied as it is. Stepping one past it keeps the loop
        // moving; otherwise the same @ would be found again without end.
        if (token == tokens.cend()) {
            sheet += u'@';
            from = at + 1;
        } else {
            sheet += token->second;
            // Continues right after the name. In "color: @hint;" the @ is at 7 and the name has 5
            // characters, so copying resumes at 12, the semicolon.
            from = at + token->first.size();
        }
    }
    // Copies what follows the last @name, or the whole text if there was none. If a name ends the
    // text, from equals its length and this adds nothing.
    sheet += text.sliced(from);
    return sheet;
}
