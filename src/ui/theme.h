#pragma once

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QList>
#include <QObject>
#include <QString>

class QApplication;
class QWidget;

// One of the seven book palettes.
struct BrandPalette {
    QString name;
    QColor primary;
    QColor dark;
    QColor bright;
    QColor tint;
};

// The palette table, in its fixed order (green first).
const QList<BrandPalette> &brandPalettes();
// Exact, case-sensitive match on the name; anything else is green.
const BrandPalette &brandPalette(const QString &themeColorName);

// What a colour is for. Painting code asks for a role at paint time, never for
// a literal, so a palette switch recolours everything.
enum class ColorRole {
    Background, // screen and top bars
    Surface,    // cards, sheets, dialogs
    Text,
    Muted, // labels, secondary text, leading icons
    Hint,
    Divider, // card borders, dividers, outlined buttons
    FieldFill,
    Primary, // the palette's colours
    PrimaryDark,
    PrimaryBright,
    Tint,
    OnPrimary,
    Income,
    IncomeTint,
    Expense,
    ExpenseTint,
    Danger,
    DangerTint,
    Warning,
    WarningTint,
    Snack, // toasts and snack bars
    Scrim, // behind sheets and dialogs
    Shadow,
    AccentBlue,
    AccentBlueTint,
    AccentPurple,
    AccentPurpleTint,
    AccentOrange,
    AccentOrangeTint,
    AccentTeal,
    AccentTealTint,
    AccentPink,
    AccentPinkTint,
    Info,          // location and camera actions
    Attention,     // count badges, file actions
    AccentCyan,    // message alerts
    OnPrimaryTint, // white veils on the brand gradient
    Camera,        // behind a camera's picture
    Paper,         // the new-book card: a sheet of paper rather than a book
    PaperEdge,
    Star,      // a favourite's star
    Backdrop,  // behind a photo shown whole
    Brand,     // the app's own green whatever the palette, before any book gives one
    RoleCount, // keep last: the number of roles
};

enum class TextStyle {
    Display,     // 28, extra-bold: big amounts
    Headline,    // 22, extra-bold
    Title,       // 20, bold: top bars
    TitleMedium, // 16, bold: buttons, large card titles
    CardTitle,   // 14, bold: a name at the head of a card or a row
    Body,        // 14
    BodyStrong,  // 14, semi-bold
    Small,       // 13
    Label,       // 12, semi-bold: field labels, chips
    Caption,     // 12
    Overline,    // 11, bold: section titles (upper-cased by the caller)
};

// The four rewritable brand colours of the active palette.
namespace AppColors {
QColor indigo();       // primary
QColor navy();         // dark
QColor indigoBright(); // bright
QColor brandTint();    // tint
// Top-left to bottom-right through bright, primary and dark (0, 0.55, 1).
QLinearGradient brandGradient(const QRectF &rect);
} // namespace AppColors

// The light theme of the whole app, recoloured when the active book changes.
class Theme : public QObject {
    Q_OBJECT
public:
    static Theme &instance();

    const BrandPalette &palette() const { return *m_palette; }
    // Makes the named palette current. changed() is emitted only when the
    // palette really differs, so re-applying the same book repaints nothing.
    void applyPalette(const QString &themeColorName);

    QColor color(ColorRole role) const;
    QFont font(TextStyle style) const;
    QString fontFamily() const;

    // Font, palette and generated style sheet for every widget of the app
    // (re-applied by applyPalette while installed), and the wheel rule of
    // value fields (WheelGuard).
    void install(QApplication *app);
    QString styleSheet() const;

    // update() on w after every palette change, for widgets that paint themselves.
    static void repaintOnChange(QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void changed();

private:
    Theme();
    void applyToApp();

    const BrandPalette *m_palette;
    QApplication *m_app = nullptr;
};

// The pale companion of a colour role, behind text or icons in that colour
// (Income -> IncomeTint, Primary -> Tint); a light grey for the greys.
ColorRole tintOf(ColorRole role);

// The roles a control takes as its colour (Button::setRole), and the name the
// generated style sheet knows each by; empty for the others.
const QList<ColorRole> &controlRoles();
QString controlRoleName(ColorRole role);

// How much of a role's colour shows through a wash of it: Soft behind text
// or an icon in that colour, Strong under the mouse or along an edge.
enum class Wash { Soft, Strong };
// The role's colour, see-through by the wash's strength: a tint of any role,
// also of those the theme gives no tint of their own.
QColor washed(ColorRole role, Wash strength);

inline QColor themeColor(ColorRole role) { return Theme::instance().color(role); }
inline QFont themeFont(TextStyle style) { return Theme::instance().font(style); }
