// A bare Qt Widgets window that ends as soon as its first frame has been painted.
#include <QApplication>
#include <QTimer>
#include <QWidget>

class FirstFrame : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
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
    QApplication app(argc, argv);
    FirstFrame window;
    window.resize(480, 800);
    window.show();
    return app.exec();
}
