/*
 * Holds the active brand palette and answers what colour or font a role has, then pushes both onto
 * the whole application. One Theme object points into a fixed palette table; color() mixes that
 * palette's four colours with constants. install() comes once at start and ties the theme to the
 * application; from then on applyPalette() moves the pointer, rebuilds the Qt palette and style
 * sheet, and emits changed() for widgets that paint themselves. The pictures the sheet uses are
 * written late, through an event filter that waits for the first combo box.
 */
#include "ui/theme.h"

#include "ui/fonts.h"
#include "ui/kit/focus_ring.h"
#include "ui/kit/menu_placement.h"
#include "ui/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

// theme_style_sheet.cpp
QString buildStyleSheet(const Theme &theme);
bool stylePicturesPending();
void writeStylePictures();

// Built on the first call and never altered afterwards. That matters because Theme keeps a pointer
// to one of these rows. The colours in a row follow the order primary, dark, bright, tint.
const QList<BrandPalette> &brandPalettes() {
    static const QList<BrandPalette> table = {
        {QStringLiteral("green"), QColor(0x038554), QColor(0x01452C), QColor(0x16A96C), QColor(0xE4F4EC)},
        {QStringLiteral("blue"), QColor(0x1A4E8A), QColor(0x0B2545), QColor(0x2E7BD6), QColor(0xE6EFFA)},
        {QStringLiteral("red"), QColor(0x9B1C2E), QColor(0x3B0D14), QColor(0xC8394C), QColor(0xFBE9EC)},
        {QStringLiteral("purple"), QColor(0x6B46C1), QColor(0x241046), QColor(0x9068E0), QColor(0xF3E8FF)},
        {QStringLiteral("pink"), QColor(0xB83280), QColor(0x40122B), QColor(0xDB61A8), QColor(0xFCE7F3)},
        {QStringLiteral("yellow"), QColor(0xB7791F), QColor(0x3A2A05), QColor(0xE0A93C), QColor(0xFEF3C7)},
        {QStringLiteral("black"), QColor(0x2B2F36), QColor(0x14161A), QColor(0x4A505A), QColor(0xEDEEF1)},
    };
    return table;
}

const BrandPalette &brandPalette(const QString &themeColorName) {
    for (const auto &palette : brandPalettes()) {
        if (palette.name == themeColorName)
            return palette;
    }
    // An unknown or empty name still gives a usable row. The first row is also the starting
    // palette and the source of ColorRole::Brand, so reordering the table changes all three.
    return brandPalettes().first();
}

namespace AppColors {
// These read the palette current at the time of the call; a colour a caller keeps does not follow
// a later switch.
QColor indigo() { return Theme::instance().palette().primary; }
QColor navy() { return Theme::instance().palette().dark; }
QColor indigoBright() { return Theme::instance().palette().bright; }
QColor brandTint() { return Theme::instance().palette().tint; }

// The gradient holds copies of the colours and the corners of rect, so it has to be built anew
// after a palette switch or a resize.
QLinearGradient brandGradient(const QRectF &rect) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, indigoBright());
    gradient.setColorAt(0.55, indigo());
    gradient.setColorAt(1, navy());
    return gradient;
}
} // namespace AppColors

Theme &Theme::instance() {
    // Allocated once and never deleted, so it stays valid while other static objects are torn down
    // at exit.
    static Theme *theme = new Theme;
    return *theme;
}

// Starting on the first row means color() works before any palette is applied.
Theme::Theme() : m_palette(&brandPalettes().first()) {}

void Theme::applyPalette(const QString &themeColorName) {
    const BrandPalette &next = brandPalette(themeColorName);
    // Compares the row that was found, not the name asked for: an unknown name while green is
    // active changes nothing.
    if (next.name == m_palette->name)
        return;
    // The pointer moves first because applyToApp() reads colours through it. The signal goes last,
    // so listeners find the new colours and style sheet in place.
    m_palette = &next;
    applyToApp();
    emit changed();
}

// Only the Primary roles and Tint follow the active palette; the other roles keep one value. The
// switch has no default, which lets a compiler warn when a new role is left out, and the return
// after it gives the text colour for RoleCount.
QColor Theme::color(ColorRole role) const {
    switch (role) {
    case ColorRole::Background: return QColor(0xF4F6FB);
    case ColorRole::Surface: return QColor(0xFFFFFF);
    case ColorRole::Text: return QColor(0x111527);
    case ColorRole::Muted: return QColor(0x6A7184);
    case ColorRole::Hint: return QColor(0x9AA1B4);
    case ColorRole::Divider: return QColor(0xE7EAF3);
    case ColorRole::FieldFill: return QColor(0xF1F3FA);
    case ColorRole::Primary: return m_palette->primary;
    case ColorRole::PrimaryDark: return m_palette->dark;
    case ColorRole::PrimaryBright: return m_palette->bright;
    case ColorRole::Tint: return m_palette->tint;
    case ColorRole::OnPrimary: return QColor(0xFFFFFF);
    case ColorRole::Income: return QColor(0x12B76A);
    case ColorRole::IncomeTint: return QColor(0xE7F8EF);
    case ColorRole::Expense: return QColor(0xF04438);
    case ColorRole::ExpenseTint: return QColor(0xFDEDEC);
    case ColorRole::Danger: return QColor(0xF04438);
    case ColorRole::DangerTint: return QColor(0xFDEDEC);
    case ColorRole::Warning: return QColor(0xF5A524);
    case ColorRole::WarningTint: return QColor(0xFEF4E2);
    case ColorRole::Snack: return QColor(0x111527);
    // The fourth number is opacity out of 255: 138 is about 54 percent black.
    case ColorRole::Scrim: return QColor(0, 0, 0, 138);
    case ColorRole::Shadow: return QColor(0x11, 0x15, 0x27, 28);
    case ColorRole::AccentBlue: return QColor(0x2E78D6);
    case ColorRole::AccentBlueTint: return QColor(0xE8F1FC);
    case ColorRole::AccentPurple: return QColor(0x7A5AF8);
    case ColorRole::AccentPurpleTint: return QColor(0xF0EDFE);
    case ColorRole::AccentOrange: return QColor(0xEF6820);
    case ColorRole::AccentOrangeTint: return QColor(0xFEF0E7);
    case ColorRole::AccentTeal: return QColor(0x0E9384);
    case ColorRole::AccentTealTint: return QColor(0xE5F6F4);
    case ColorRole::AccentPink: return QColor(0xDD2590);
    case ColorRole::AccentPinkTint: return QColor(0xFDEAF5);
    case ColorRole::Info: return QColor(0x2E90FA);
    case ColorRole::Attention: return QColor(0xF79009);
    case ColorRole::AccentCyan: return QColor(0x06AED4);
    case ColorRole::OnPrimaryTint: return QColor(255, 255, 255, 41);
    case ColorRole::Camera: return QColor(0, 0, 0);
    case ColorRole::Paper: return QColor(0xFBF8F2);
    case ColorRole::PaperEdge: return QColor(0xE0D6C4);
    case ColorRole::Star: return QColor(0xE0A93B);
    case ColorRole::Backdrop: return QColor(0, 0, 0);
    case ColorRole::Brand: return brandPalettes().first().primary;
    case ColorRole::RoleCount: break;
    }
    return QColor(0x111527);
}

// Some roles borrow a neighbour's tint: Attention takes Warning's, Info takes the blue one and
// AccentCyan the teal one. Roles not listed, Brand and the tints themselves among them, get the
// grey field fill.
ColorRole tintOf(ColorRole role) {
    switch (role) {
    case ColorRole::Primary:
    case ColorRole::PrimaryDark:
    case ColorRole::PrimaryBright: return ColorRole::Tint;
    case ColorRole::Income: return ColorRole::IncomeTint;
    case ColorRole::Expense: return ColorRole::ExpenseTint;
    case ColorRole::Danger: return ColorRole::DangerTint;
    case ColorRole::Warning:
    case ColorRole::Attention: return ColorRole::WarningTint;
    case ColorRole::AccentBlue:
    case ColorRole::Info: return ColorRole::AccentBlueTint;
    case ColorRole::AccentPurple: return ColorRole::AccentPurpleTint;
    case ColorRole::AccentOrange: return ColorRole::AccentOrangeTint;
    case ColorRole::AccentTeal:
    case ColorRole::AccentCyan: return ColorRole::AccentTealTint;
    case ColorRole::AccentPink: return ColorRole::AccentPinkTint;
    case ColorRole::OnPrimary: return ColorRole::OnPrimaryTint;
    default: return ColorRole::FieldFill;
    }
}

// Keep in step with controlRoleName(): a role added here without a name there would come back as
// an empty string.
const QList<ColorRole> &controlRoles() {
    static const QList<ColorRole> roles{ColorRole::Primary,    ColorRole::Income,       ColorRole::Expense,
                                        ColorRole::Danger,     ColorRole::Warning,      ColorRole::Muted,
                                        ColorRole::AccentBlue, ColorRole::AccentPurple, ColorRole::AccentOrange,
                                        ColorRole::AccentTeal, ColorRole::AccentPink,   ColorRole::AccentCyan,
                                        ColorRole::Info,       ColorRole::Attention,    ColorRole::Brand};
    return roles;
}

QString controlRoleName(ColorRole role) {
    switch (role) {
    case ColorRole::Primary: return QStringLiteral("primary");
    case ColorRole::Income: return QStringLiteral("income");
    case ColorRole::Expense: return QStringLiteral("expense");
    case ColorRole::Danger: return QStringLiteral("danger");
    case ColorRole::Warning: return QStringLiteral("warning");
    case ColorRole::Muted: return QStringLiteral("muted");
    case ColorRole::AccentBlue: return QStringLiteral("blue");
    case ColorRole::AccentPurple: return QStringLiteral("purple");
    case ColorRole::AccentOrange: return QStringLiteral("orange");
    case ColorRole::AccentTeal: return QStringLiteral("teal");
    case ColorRole::AccentPink: return QStringLiteral("pink");
    case ColorRole::AccentCyan: return QStringLiteral("cyan");
    case ColorRole::Info: return QStringLiteral("info");
    case ColorRole::Attention: return QStringLiteral("attention");
    case ColorRole::Brand: return QStringLiteral("brand");
    default: return {};
    }
}

QColor washed(ColorRole role, Wash strength) {
    QColor c = themeColor(role);
    // Replaces the alpha rather than scaling it: Soft gives about 31 of 255 and Strong about 61,
    // even for a role that is see-through already, such as Scrim at 138.
    c.setAlphaF(strength == Wash::Soft ? 0.12f : 0.24f);
    return c;
}

QString Theme::fontFamily() const { return appFontFamily(); }

// Sizes are in pixels, not points, so the desktop's font DPI does not alter them.
QFont Theme::font(TextStyle style) const {
    QFont font(fontFamily());
    auto set = [&font](int px, int weight) {
        font.setPixelSize(px);
        font.setWeight(QFont::Weight(weight));
    };
    switch (style) {
    case TextStyle::Display: set(28, 800); break;
    case TextStyle::Headline: set(22, 800); break;
    case TextStyle::Title: set(20, 700); break;
    case TextStyle::TitleMedium: set(16, 700); break;
    case TextStyle::CardTitle: set(14, 700); break;
    case TextStyle::Body: set(14, 400); break;
    case TextStyle::BodyStrong: set(14, 600); break;
    case TextStyle::Small: set(13, 400); break;
    case TextStyle::Label: set(12, 600); break;
    case TextStyle::Caption: set(12, 400); break;
    case TextStyle::Overline:
        set(11, 700);
        // Adds 0.6 pixels after each letter, so ten letters grow by about 6 pixels.
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        break;
    }
    return font;
}

// The order counts: the fonts are loaded before font() asks for the family, and m_app is set
// before applyToApp(), which does nothing without it.
void Theme::install(QApplication *app) {
    loadAppFonts();
    m_app = app;
    // Fusion draws the same on every desktop, and takes the palette as it is given.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app->setStyle(fusion);
    app->setFont(font(TextStyle::Body));
    WheelGuard::install(app);
    applyToApp();
    FocusRing::install(app);
    keepMenusInWindow(app);
}

void Theme::applyToApp() {
    // Before install() a palette switch only moves the pointer; install() then applies whichever
    // palette is current.
    if (!m_app)
        return;
    QPalette p;
    p.setColor(QPalette::Window, color(ColorRole::Background));
    p.setColor(QPalette::WindowText, color(ColorRole::Text));
    p.setColor(QPalette::Base, color(ColorRole::Surface));
    p.setColor(QPalette::AlternateBase, color(ColorRole::FieldFill));
    p.setColor(QPalette::Text, color(ColorRole::Text));
    p.setColor(QPalette::Button, color(ColorRole::Surface));
    p.setColor(QPalette::ButtonText, color(ColorRole::Text));
    p.setColor(QPalette::Highlight, color(ColorRole::Primary));
    p.setColor(QPalette::HighlightedText, color(ColorRole::OnPrimary));
    p.setColor(QPalette::PlaceholderText, color(ColorRole::Hint));
    p.setColor(QPalette::ToolTipBase, color(ColorRole::Snack));
    p.setColor(QPalette::ToolTipText, color(ColorRole::OnPrimary));
    p.setColor(QPalette::Link, color(ColorRole::Primary));
    p.setColor(QPalette::Mid, color(ColorRole::Divider));
    // Setting a role without a group fills all groups, so these disabled colours must come after
    // the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, color(ColorRole::Hint));
    p.setColor(QPalette::Disabled, QPalette::WindowText, color(ColorRole::Hint));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, color(ColorRole::Hint));
    m_app->setPalette(p);
    m_app->setStyleSheet(buildStyleSheet(*this));
    // The sheet's pictures are drawn when the first widget that shows one is
    // polished, not on the way to the first frame.
    if (stylePicturesPending())
        m_app->installEventFilter(this);
}

// On the application object this sees the events of every object in the GUI thread, hence the
// cheap type test first. The pictures are written before the combo box itself handles its polish
// event, then the filter takes itself off. The event is passed on, not swallowed.
bool Theme::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Polish && qobject_cast<QComboBox *>(watched)) {
        writeStylePictures();
        if (m_app)
            m_app->removeEventFilter(this);
    }
    return QObject::eventFilter(watched, event);
}

// Writes the pictures at once for a caller that uses the text itself, since the filter that delays
// them is set only by applyToApp().
QString Theme::styleSheet() const {
    const QString sheet = buildStyleSheet(*this);
    writeStylePictures();
    return sheet;
}

void Theme::repaintOnChange(QWidget *w) {
    // With w as the connection's context, the link ends when w is destroyed and the lambda never
    // meets a dead widget.
    QObject::connect(&instance(), &Theme::changed, w, [w] { w->update(); });
}
