// import: the formats Pelmora reads, written out as the bracket text it makes of them.

#include "cli_commands.h"
#include "cli_output.h"
#include "corpus/ingestion.h"

#include <QDir>
#include <QSet>

using namespace pelmora;

// No corpus is loaded: each file is read with read_transcript on its own and written before the
// next one is read.
int run_import(const CliArgs& a) {
    QStringList paths;
    for (const QString& source : a.sources) {
        // Every non-file source is a --paste, which import refuses.
        if (!source.startsWith(QLatin1String("f:")))
            cli_fail(QStringLiteral("import takes files, not --paste"));
        paths.append(source.mid(2));
    }
    if (paths.isEmpty())
        cli_fail(QStringLiteral("import needs a file"));
    const QString out = a.value(QStringLiteral("o"), QStringLiteral("-"));
    // One file goes to out, with standard output ("-") as the default. Several files need a real
    // folder, which mkpath makes if it is missing. Any failure ends the command before a file is
    // read.
    const bool into_folder = paths.size() > 1;
    if (into_folder && (out == QLatin1String("-") || !QDir().mkpath(out)))
        cli_fail(QStringLiteral("import of several files needs -o FOLDER, a folder that can be made"));
    const std::optional<QStringList> tiers = a.list(QStringLiteral("tiers"));

    // As in loading, the names must differ: each becomes NAME.txt.
    QSet<QString> names;
    for (const QString& path : paths) {
        const QString name = document_name_from_path(path);
        // The duplicate is caught before its file is read. Files before it are already committed,
        // and the command returns 2.
        if (names.contains(name)) {
            cli_note(duplicate_message(name));
            return 2;
        }
        names.insert(name);
        QString error;
        // A read or conversion error returns 2 with the reader's message, again leaving earlier
        // outputs written.
        const auto doc = read_transcript(path, name, &error, nullptr, tiers);
        if (!doc) {
            cli_note(error);
            return 2;
        }
        QByteArray text;
        // The reservation is the text buffer plus one byte per line for the LF. A document with no
        // lines writes an empty file.
        text.reserve(doc->text_buffer().size() + doc->line_count());
        for (int i = 0; i < doc->line_count(); ++i) {
            text += doc->line(i).toUtf8();
            // Each line, the last one included, ends with an LF.
            text += '\n';
        }
        CliOutput output(into_folder ? QDir(out).filePath(name + QStringLiteral(".txt")) : out);
        output.device()->write(text);
        output.commit();
    }
    return 0;
}
