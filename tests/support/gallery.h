#pragma once

#include <QList>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class AppFrame;
class Navigator;
class QWidget;

// Renders screens, sheets and dialogs to PNG files in $TARVIK_TEST_OUTPUT
// (the build's gallery folder under CTest) so their look can be checked by eye.
namespace Gallery {

inline constexpr QSize kPhone{390, 844};
inline constexpr QSize kDesktop{1280, 800};

// The window sizes every screen is pictured at: a large desktop window, a
// small laptop's and a narrow one.
inline constexpr QSize kWindowSizes[] = {{1400, 900}, {1024, 700}, {420, 800}};

// The app's theme, fonts and no motion, once per test process. Every GUI test
// calls it in initTestCase.
void installTheme();

// Where the pictures go.
QString outputDir();

// A saved picture, and what it fails to show: the top route hidden or laid out
// past the window, or an expected text on no visible widget inside it.
struct Picture {
    QString path;
    QSize size;           // the window's, in device-independent pixels
    QStringList problems; // empty when the picture shows what it should
};

// One line per screen: shows page as the only route of a window of the given
// size and saves NAME.png, checking that each of `texts` shows. Takes
// ownership of page.
Picture save(QWidget *page, const QString &name, QSize size = kPhone, const QStringList &texts = {});

// Fails the current test when the picture was not written at the window's
// size or shows less than it should.
void verify(const Picture &picture);

// Where the widgets of the given names stand in window's coordinates, the
// n-th of a name as "name#n" after the first; what a picture before and
// after typing compares, so no field moves under the pointer.
QMap<QString, QRect> places(const QWidget *window, const QStringList &names);

// A window with the app's frame and navigator, for pictures that need more
// than one route (a sheet over a page, a toast).
class Window {
public:
    explicit Window(QSize size = kPhone);
    ~Window();
    AppFrame *frame() const { return m_frame; }
    Navigator *navigator() const;
    // Replaces every route with page.
    void show(QWidget *page);
    // The message of the newest toast or snack bar showing over the window; empty when none is.
    QString toastText() const;
    // Runs the layouts that are waiting, as save() does before it looks: a
    // test that reads places before a picture reads them as the picture will.
    void settle();
    // Lets layouts settle, then saves NAME.png and checks what it shows: the
    // top route (page, sheet or dialog) visible and laid out within the
    // window, and each of `texts` on a visible widget inside it (a label,
    // button, field or a widget's accessible name).
    Picture save(const QString &name, const QStringList &texts = {});
    // The same at each of kWindowSizes, as NAME_<width>x<height>.png; the
    // window is resized for each and given back its own size after.
    QList<Picture> saveAtEachSize(const QString &name, const QStringList &texts = {});

private:
    AppFrame *m_frame;
};

} // namespace Gallery
