#pragma once

#include <QSize>
#include <QString>

class AppFrame;
class Navigator;
class QWidget;

// Renders screens, sheets and dialogs to PNG files in $TARVIK_TEST_OUTPUT
// (the build's gallery folder under CTest) so their look can be checked by eye.
namespace Gallery {

inline constexpr QSize kPhone{390, 844};
inline constexpr QSize kDesktop{1280, 800};

// The app's theme, fonts and no motion, once per test process. Every GUI test
// calls it in initTestCase.
void installTheme();

// Where the pictures go.
QString outputDir();

// One line per screen: shows page as the only route of a window of the given
// size and saves NAME.png. Takes ownership of page. Returns the file path.
QString save(QWidget *page, const QString &name, QSize size = kPhone);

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
    // Lets layouts settle, then saves NAME.png.
    QString save(const QString &name);

private:
    AppFrame *m_frame;
};

} // namespace Gallery
