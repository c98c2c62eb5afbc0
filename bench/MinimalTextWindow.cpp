// A second baseline: the minimal window with one line of text, so StartupBench shows what drawing any
// text at all costs (loading the fonts, shaping) apart from what Corvane itself does.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Device name"));
    window.setFixedSize(741, 573);
    window.show();
    return QApplication::exec();
}
