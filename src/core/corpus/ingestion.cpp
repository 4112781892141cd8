/*
 * Reads transcripts and pasted text into documents and adds them to an immutable line table. Plain
 * text is decoded with `decode_utf8`, split with `split_file_lines` and built by `build_document`,
 * which attributes each line to its bracket codes or to the last code seen; other formats go
 * through `import_transcript`. `load_files` checks the batch for duplicate names, then reads the
 * files on up to four threads. It keeps the documents in path order up to the first failure and
 * builds a new table from them. Failures come back as user messages, and memory exceptions become
 * out-of-memory messages.
 */
#include "corpus/ingestion.h"

#include <QFileInfo>
#include <QLocale>

#include "corpus/file_names.h"
#include "corpus/regular_file.h"
#include "import/import.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <thread>

namespace pelmora {

QString decode_utf8(const QByteArray& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    // Each input byte yields at most one UTF-16 unit, and a four-byte sequence yields two, so `n`
    // units always suffice; the string is truncated at the end.
    QString out(static_cast<int>(n), Qt::Uninitialized);
    ushort* o = reinterpret_cast<ushort*>(out.data());
    ushort* const o0 = o;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            *o++ = b;
            ++i;
            continue;
        }
        int need;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp;
        // Lead bytes C0, C1 and F5..FF, and stray continuation bytes, fall to the last branch and
        // become one U+FFFD each.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            cp = b & 0x0F;
            // These bounds on the second byte reject overlong forms (E0, F0), surrogates (ED) and
            // code points above U+10FFFF (F4).
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F; // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            cp = b & 0x07;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            *o++ = 0xFFFD;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k) {
            // On failure `j` stays on the offending byte, which is read again as a new start: E2
            // 82 41 gives one U+FFFD and then "A".
            if (j >= n || s[j] < lo || s[j] > hi) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
            ++j;
            lo = 0x80;
            hi = 0xBF;
        }
        if (!ok) {
            // The maximal subpart read so far becomes one replacement character.
            *o++ = 0xFFFD;
            i = j;
            continue;
        }
        // U+1F600 gives 0xF600 after the subtraction, so it becomes D83D DE00.
        if (cp >= 0x10000) {
            *o++ = static_cast<ushort>(0xD800 + ((cp - 0x10000) >> 10));
            *o++ = static_cast<ushort>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            *o++ = static_cast<ushort>(cp);
        }
        i = j;
    }
    out.truncate(static_cast<int>(o - o0));
    return out;
}

std::vector<QStringView> split_file_lines(const QString& text) {
    std::vector<QStringView> lines;
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const ushort c = d[i].unicode();
        // CR, LF and CRLF each end a line; a trailing line break adds no empty last line.
        if (c == '\n' || c == '\r') {
            lines.emplace_back(d + start, i - start);
            if (c == '\r' && i + 1 < n && d[i + 1].unicode() == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.emplace_back(d + start, n - start);
    return lines;
}

std::vector<QStringView> split_pasted_lines(const QString& text) {
    std::vector<QStringView> lines;
    const QChar* d = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i)
        if (d[i].unicode() == '\n') {
            lines.emplace_back(d + start, i - start);
            start = i + 1;
        }
    // Pasted text splits on LF only, and the last piece is always added, so empty text gives one
    // empty line and a trailing LF gives an empty last line.
    lines.emplace_back(d + start, n - start);
    return lines;
}

QString document_name_from_path(const QString& path) {
    // With no slash, `lastIndexOf` returns -1 and the whole path is kept; the name is cut at the
    // first dot, so "a.b.txt" gives "a".
    const QString base = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = base.indexOf(QLatin1Char('.'));
    return shown_file_name(dot < 0 ? base : base.left(dot));
}

std::shared_ptr<const Document> build_document(const QString& name, const std::vector<QStringView>& lines,
                                               CodePattern pattern, const CancelFlag* cancel) {
    Document::Builder builder(name);
    qsizetype chars = 0;
    for (const QStringView line : lines)
        chars += line.size();
    builder.reserve(chars, static_cast<qsizetype>(lines.size()));
    // A line without codes inherits the last code from earlier lines of the same document, or no
    // code before the first one.
    std::optional<QString> last_code;
    std::vector<std::optional<QString>> speakers;
    for (const QStringView raw : lines) {
        // A null result means cancelled; both loaders treat it that way.
        if (cancelled(cancel))
            return nullptr;
        const QStringView line = raw.trimmed();
        speakers.clear();
        // Most lines have no bracket at all; skip the scan for them.
        if (line.contains(QLatin1Char('['))) {
            const QStringList codes = find_codes(line, pattern);
            for (const QString& c : codes)
                speakers.emplace_back(c);
            if (!codes.isEmpty())
                last_code = codes.last();
        }
        if (speakers.empty())
            speakers.push_back(last_code);
        builder.add_line(line, speakers);
    }
    return builder.finish();
}

QString duplicate_message(const QString& name) {
    return QStringLiteral("The file ") + name +
           QStringLiteral(" alrady exists in corpus. Please rename it or upload another file");
}

namespace {

// Sizes in the refusal: binary gigabytes, with as many decimals as it takes to tell the file's
// size from the limit.
QString size_text(qint64 bytes, int decimals) {
    return QString::number(bytes / double(qint64(1) << 30), 'f', decimals) + QStringLiteral(" GB");
}

QString too_large_reason(qint64 bytes) {
    int decimals = 1;
    // Decimals grow up to three until the two sizes read differently: 1.04 GB against a limit of
    // exactly 1 GB shows "1.0" for both at one decimal, and "1.04" and "1.00" at two.
    while (decimals < 3 && size_text(bytes, decimals) == size_text(kMaxTranscriptBytes, decimals))
        ++decimals;
    return QStringLiteral("it is too large (%1; the limit is %2).")
        .arg(size_text(bytes, decimals), size_text(kMaxTranscriptBytes, decimals));
}

QString out_of_memory_message(const QString& path) {
    return QStringLiteral("Could not read the file %1: there is not enough memory to load it.")
        .arg(shown_file_name(path));
}

// A file that its format refuses fails as an unreadable one does, with the reason and line.
QString refusal_message(const QString& path, const ImportError& refusal) {
    QString reason = refusal.reason;
    // A line of 0 or less means the refusal names no line.
    if (refusal.line > 0)
        reason += QStringLiteral(" (line %1)").arg(refusal.line);
    return QStringLiteral("Could not read the file %1: %2.").arg(shown_file_name(path), reason);
}

} // namespace

bool read_transcript_bytes(const QString& path, QByteArray* bytes, QString* error, const CancelFlag* cancel) {
    FileBytes file;
    try {
        file = read_regular_file(path, kMaxTranscriptBytes, {}, cancel);
    } catch (const std::bad_alloc&) {
        *error = out_of_memory_message(path);
        return false;
    }
    QString reason;
    switch (file.status) {
    case FileRead::Done:
        *bytes = std::move(file.bytes);
        return true;
    // Cancellation returns false without setting `*error`.
    case FileRead::Cancelled:
        return false;
    case FileRead::Folder:
        reason = QStringLiteral("it is a folder.");
        break;
    case FileRead::NotRegular:
        reason = QStringLiteral("it is not a regular file.");
        break;
    case FileRead::TooLarge:
        reason = too_large_reason(file.size);
        break;
    case FileRead::Failed:
    case FileRead::WrongStart:
        reason = file.error;
        break;
    }
    *error = QStringLiteral("Could not read the file %1: %2").arg(shown_file_name(path), reason);
    return false;
}

std::shared_ptr<const Document> read_transcript(const QString& path, const QString& name, QString* error,
                                                const CancelFlag* cancel, const std::optional<QStringList>& tiers) {
    // Runs on helper threads too, where an exception would end the process.
    try {
        QByteArray bytes;
        if (!read_transcript_bytes(path, &bytes, error, cancel))
            return nullptr;
        const SourceFormat format = source_format(path);
        if (format == SourceFormat::Text) {
            const QString text = decode_utf8(bytes);
            // The bytes are released before building, so only the decoded text is held while lines
            // are made.
            bytes.clear();
            return build_document(name, split_file_lines(text), CodePattern::File, cancel);
        }
        ImportError refusal;
        auto doc = import_transcript(format, bytes, name, tiers, &refusal, cancel);
        // A null document with an empty reason leaves `*error` as the importer left it.
        if (!doc && !refusal.reason.isEmpty())
            *error = refusal_message(path, refusal);
        return doc;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    *error = out_of_memory_message(path);
    return nullptr;
}

bool read_candidate_tiers(const QString& path, QStringList* tiers, QString* error) {
    tiers->clear();
    const SourceFormat format = source_format(path);
    QByteArray bytes;
    ImportError refusal;
    try {
        if (!read_transcript_bytes(path, &bytes, error))
            return false;
        if (candidate_tiers(format, bytes, tiers, &refusal))
            return true;
    } catch (const std::bad_alloc&) {
        *error = out_of_memory_message(path);
        return false;
    }
    *error = refusal_message(path, refusal);
    return false;
}

LoadOutcome load_files(const LineTable::Ptr& table, const QStringList& existing_names, const QStringList& paths,
                       const CancelFlag* cancel, LoadProgress* progress, const TierChoices& tiers) {
    LoadOutcome outcome{table, {}, std::nullopt};

    // The batch ends at the first duplicate name; only the files before it are read.
    QSet<QString> taken(existing_names.begin(), existing_names.end());
    QStringList names;
    int limit = paths.size();
    for (int i = 0; i < paths.size(); ++i) {
        const QString name = document_name_from_path(paths[i]);
        if (taken.contains(name)) {
            limit = i;
            outcome.stop_message = duplicate_message(name);
            break;
        }
        taken.insert(name);
        names.append(name);
    }

    // Reading and building are independent per file, so both cores share them.
    std::vector<std::shared_ptr<const Document>> docs(static_cast<std::size_t>(limit));
    std::vector<QString> errors(static_cast<std::size_t>(limit));
    std::atomic<int> next{0};
    auto work = [&] {
        // The atomic counter hands each index to exactly one thread, and every thread stops taking
        // new files once cancel is set.
        for (int i = next++; i < limit && !cancelled(cancel); i = next++) {
            const auto chosen = tiers.constFind(paths[i]);
            // Each thread writes only the slots of its own index, so `docs` and `errors` need no
            // lock.
            docs[static_cast<std::size_t>(i)] =
                read_transcript(paths[i], names[i], &errors[static_cast<std::size_t>(i)], cancel,
                                chosen == tiers.constEnd() ? std::nullopt : std::optional<QStringList>(*chosen));
            // Progress counts every file that was attempted, including the ones that failed to
            // read.
            if (progress) {
                progress->bytes += QFileInfo(paths[i]).size();
                ++progress->files;
            }
        }
    };
    // `hardware_concurrency` may return 0, so it is raised to 1; the caller's thread is one of at
    // most four, and a single file uses no helpers.
    const unsigned helpers = limit > 1 ? std::min(std::max(std::thread::hardware_concurrency(), 1u), 4u) - 1 : 0;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    for (auto& t : threads)
        t.join();
    // Any cancellation discards every document read and returns the original table, marked as
    // cancelled.
    if (cancelled(cancel))
        return {table, {}, std::nullopt, true};

    std::vector<std::shared_ptr<const Document>> added;
    for (int i = 0; i < limit; ++i) {
        // The first file that failed ends the batch: later documents are dropped, and its error
        // replaces any duplicate message.
        if (!docs[static_cast<std::size_t>(i)]) {
            outcome.stop_message = errors[static_cast<std::size_t>(i)];
            break;
        }
        added.push_back(docs[static_cast<std::size_t>(i)]);
        outcome.loaded_names.append(names[i]);
    }
    if (!added.empty()) {
        std::vector<std::shared_ptr<const Document>> all;
        all.reserve(static_cast<std::size_t>(table->document_count()) + added.size());
        for (int d = 0; d < table->document_count(); ++d)
            all.push_back(table->document_ptr(d));
        all.insert(all.end(), added.begin(), added.end());
        // A new table is built from the old documents plus the added ones; the table passed in is
        // left as it was.
        outcome.table = LineTable::from_documents(std::move(all));
    }
    return outcome;
}

LoadOutcome load_pasted(const LineTable::Ptr& table, const QStringList& existing_names, const QString& name,
                        const QString& text, const CancelFlag* cancel) {
    if (existing_names.contains(name))
        return {table, {}, duplicate_message(name)};
    // The limit counts UTF-16 units of the pasted text.
    if (text.size() > kMaxDocumentChars) {
        const QLocale english(QLocale::English);
        return {table,
                {},
                QStringLiteral("The text %1 is too large (%2 characters; the limit is %3).")
                    .arg(name, english.toString(static_cast<qlonglong>(text.size())),
                         english.toString(static_cast<qlonglong>(kMaxDocumentChars)))};
    }
    try {
        auto doc = build_document(name, split_pasted_lines(text), CodePattern::Pasted, cancel);
        // `build_document` returns null only when cancelled.
        if (!doc)
            return {table, {}, std::nullopt, true};
        return {table->with_document(std::move(doc)), {name}, std::nullopt};
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    return {table, {}, QStringLiteral("There is not enough memory to load the text %1.").arg(name)};
}

} // namespace pelmora
