// pelmora: the window; with a project file, the window opens that project as File > Open does.

#include "window/main_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

const char* kUsage = R"(Usage: pelmora [FILE.pmr]

Opens the Pelmora window. With FILE.pmr, the window opens that project as File > Open does:
a file that is not a valid project is refused with the same message, and the window stays
empty.

Options:
  -h, --help     show this help
  --version      show the version

The options of the Qt toolkit, such as -platform NAME or -style NAME, are accepted as well.
)";

int usage_error(const QString& message) {
    std::fprintf(stderr, "%s (see --help)\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    // Answered before the toolkit starts, so that they work without a display.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("pelmora %s\n", PELMORA_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    // The toolkit has taken its own options out of the arguments; what is left is ours.
    QStringList files;
    bool options_end = false;
    const QStringList arguments = QApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!options_end && argument == QLatin1String("--"))
            options_end = true;
        else if (!options_end && argument.startsWith(QLatin1Char('-')))
            return usage_error(QStringLiteral("Unknown option %1").arg(argument));
        else
            files.append(argument);
    }
    if (files.size() > 1)
        return usage_error(QStringLiteral("Pelmora opens one project file at a time"));

    Main window;
    window.show();
    if (!files.isEmpty()) {
        // The path the Open dialog would give: absolute, so that Save later writes the same file.
        const QString path = QFileInfo(files.first()).absoluteFilePath();
        QTimer::singleShot(0, &window, [&window, path] { window.open_project(path); });
    }
    app.exec();
    return 0;
}
