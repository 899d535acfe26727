// A bare Qt Widgets window that ends as soon as its first frame has been painted. Built a second
// time with BARE_WINDOW_TEXT, it draws one line of text in the app's embedded font first, so
// that the start-up benchmark can show the font's own start-up cost apart from the app's.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

#ifdef BARE_WINDOW_TEXT
#include "app/base/Fonts.h"

#include <QPainter>
#endif

class FirstFrame : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
#ifdef BARE_WINDOW_TEXT
        QPainter painter(this);
        painter.setFont(brisquel::Fonts::light(24));
        painter.drawText(QPointF(20, 60), QStringLiteral("CIRCUIT OF THE AMERICAS"));
#endif
        if (!m_painted) {
            qInfo("first frame");
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
        m_painted = true;
    }

private:
    bool m_painted = false;
};

int main(int argc, char *argv[])
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("Usage: %s\nShows a bare window and ends after its first frame.\n", argv[0]);
        return 0;
    }
    QApplication app(argc, argv);
    FirstFrame window;
    window.resize(480, 800);
    window.show();
    return app.exec();
}
