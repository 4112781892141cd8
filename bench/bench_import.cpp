// pelmora-import-bench: how long loading takes, as Add File loads, for files of any format.
// Usage: pelmora-import-bench [--runs N] SOURCE [SOURCE]
// A SOURCE is a file or a folder (all its files). Each is loaded N times (default 5) on a fresh
// table; the median is reported, and with two sources the ratio of the first to the second.

#include "bench_support.h"

#include "corpus/ingestion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <vector>

using namespace pelmora;

namespace {

QStringList files_of(const QString& source) {
    if (!QFileInfo(source).isDir())
        return {source};
    QStringList paths;
    for (const QFileInfo& fi : QDir(source).entryInfoList(QDir::Files, QDir::Name))
        paths.append(fi.filePath());
    return paths;
}

double median_load(const QString& source, int runs) {
    const QStringList paths = files_of(source);
    qint64 bytes = 0;
    for (const QString& p : paths)
        bytes += QFileInfo(p).size();
    std::vector<double> times;
    int rows = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const LoadOutcome outcome = load_files(LineTable::empty(), {}, paths);
        times.push_back(seconds(t));
        if (outcome.stop_message) {
            std::fprintf(stderr, "%s\n", qPrintable(*outcome.stop_message));
            std::exit(1);
        }
        rows = outcome.table->row_count();
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    report(qPrintable(QFileInfo(source).fileName()), median,
           QStringLiteral("median of %1; %2 files, %3 MB, %4 lines; fastest %5 s, slowest %6 s")
               .arg(runs)
               .arg(paths.size())
               .arg(bytes / 1e6, 0, 'f', 1)
               .arg(rows)
               .arg(times.front(), 0, 'f', 3)
               .arg(times.back(), 0, 'f', 3));
    return median;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    if (args.size() >= 2 && args.first() == QLatin1String("--runs")) {
        runs = std::max(1, args[1].toInt());
        args = args.mid(2);
    }
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: pelmora-import-bench [--runs N] SOURCE [SOURCE]\n");
        return 2;
    }
    const double first = median_load(args[0], runs);
    if (args.size() == 2) {
        const double second = median_load(args[1], runs);
        std::printf("ratio %.2f\n", first / second);
    }
    std::printf("peak resident %ld KB\n", rss_kb("VmHWM:"));
    return 0;
}
