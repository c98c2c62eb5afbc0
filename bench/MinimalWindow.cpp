// The start-up baseline: a Qt Widgets program that does nothing but show a window of the main window's
// size, so StartupBench can tell Corvane's own cost from the toolkit's.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(741, 573);
    window.show();
    return QApplication::exec();
}
