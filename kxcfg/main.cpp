#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    // The launcher finds the window by its X11 class, which Qt takes from the application name.
    QCoreApplication::setApplicationName(QStringLiteral("TfrmGPRS1"));
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("ZO Zeduzizododo"));
    QWidget w;
    w.setObjectName(QStringLiteral("TfrmGPRS1"));
    w.setWindowTitle(QStringLiteral("ZO Zeduzizododo v. 01.12"));
    w.setFixedSize(790, 582);
    w.show();
    return app.exec();
}
