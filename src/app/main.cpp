#include "app/main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Main window;
    window.show();
    app.exec();
    return 0;
}
