#include "import/readers.h"
#include "import/xml_errors.h"

// KZip first: the other KArchive headers rely on what it declares.
#include <KZip>

#include <KArchiveDirectory>
#include <KArchiveFile>

#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <memory>

namespace pelmora {

namespace {

// The text of word/document.xml may be far larger than the zip; past this it is not a transcript.
constexpr qint64 kMaxDocumentXmlBytes = qint64(512) << 20;

bool read_document_xml(const QByteArray& bytes, QByteArray* xml, ImportError* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    KZip zip(&buffer);
    const KArchiveEntry* entry =
        zip.open(QIODevice::ReadOnly) ? zip.directory()->entry(QStringLiteral("word/document.xml")) : nullptr;
    if (!entry || !entry->isFile()) {
        *error = {QStringLiteral("it is not a Word document"), 0};
        return false;
    }
    // Read piece by piece: the size the zip declares is not to be trusted.
    const std::unique_ptr<QIODevice> device(static_cast<const KArchiveFile*>(entry)->createDevice());
    if (!device || !device->isOpen()) {
        *error = {QStringLiteral("it is not a Word document"), 0};
        return false;
    }
    char chunk[1 << 16];
    while (true) {
        const qint64 got = device->read(chunk, sizeof chunk);
        if (got < 0) {
            *error = {QStringLiteral("its word/document.xml cannot be unpacked"), 0};
            return false;
        }
        if (got == 0)
            return true;
        if (xml->size() + got > kMaxDocumentXmlBytes) {
            *error = {QStringLiteral("its word/document.xml is too large"), 0};
            return false;
        }
        xml->append(chunk, static_cast<int>(got));
    }
}

bool word_element(const QXmlStreamReader& xml, QLatin1String name) {
    return xml.name() == name &&
           (xml.namespaceUri() == QLatin1String("http://schemas.openxmlformats.org/wordprocessingml/2006/main") ||
            xml.namespaceUri() == QLatin1String("http://purl.oclc.org/ooxml/wordprocessingml/main"));
}

std::int64_t clock_ms(const QRegularExpressionMatch& m, int first) {
    const std::int64_t h = m.capturedRef(first).isEmpty() ? 0 : m.capturedRef(first).toLongLong();
    return ((h * 60 + m.capturedRef(first + 1).toLongLong()) * 60 + m.capturedRef(first + 2).toLongLong()) * 1000;
}

// Speaker headings as transcription services write them (a name takes at most 80 UTF-16 units,
// which bounds the work on a long paragraph): "NAME  0:12", "NAME\t1:02:03",
// "NAME (0:12)", and "NAME (0:12): text" with the text in the same paragraph.
class Paragraphs {
public:
    explicit Paragraphs(std::vector<Unit>* units) : units_(units) {}

    void add(const QString& raw) {
        static const QRegularExpression kBare(
            QStringLiteral(R"(^(.{1,80}?)(?: *\t[ \t]*| {2,})(?:([0-9]{1,9}):)?([0-9]{1,9}):([0-9]{2})$)"));
        static const QRegularExpression kParenthesised(
            QStringLiteral(R"(^([^\n]{1,80}?) \((?:([0-9]{1,9}):)?([0-9]{1,9}):([0-9]{2})\)(?:: (.*))?$)"),
            QRegularExpression::DotMatchesEverythingOption);
        const QString trimmed = raw.trimmed();
        for (const QRegularExpression* heading : {&kBare, &kParenthesised}) {
            const QRegularExpressionMatch m = heading->match(trimmed);
            if (!m.hasMatch() || !is_speaker_name(m.capturedRef(1)))
                continue;
            speaker_ = m.captured(1);
            time_ = clock_ms(m, 2);
            if (m.lastCapturedIndex() == 5)
                push(m.captured(5), speaker_);
            return;
        }
        const QString cleaned = collapse_white_space(raw);
        const qsizetype cut = name_prefix_end(cleaned);
        if (cut >= 0)
            push(cleaned.mid(static_cast<int>(cut)), cleaned.left(static_cast<int>(cut) - 2));
        else
            push(cleaned, speaker_);
    }

private:
    void push(const QString& text, const std::optional<QString>& speaker) {
        if (collapse_white_space(text).isEmpty())
            return;
        Unit unit;
        unit.text = text;
        unit.speaker = speaker;
        unit.start = time_;
        time_ = kNoTime;
        units_->push_back(std::move(unit));
    }

    std::vector<Unit>* units_;
    std::optional<QString> speaker_; // of the last heading
    std::int64_t time_ = kNoTime;    // of the last heading, until a paragraph takes it
};

} // namespace

bool read_docx(const QByteArray& bytes, SourceUnits* out, ImportError* error) {
    QByteArray document;
    if (!read_document_xml(bytes, &document, error))
        return false;
    QXmlStreamReader xml(decode_source_utf8(document));
    document.clear();
    const QString part = QStringLiteral("its word/document.xml");
    if (!xml.readNextStartElement() || !word_element(xml, QLatin1String("document"))) {
        *error = xml.hasError() ? xml_error(xml, part) : ImportError{QStringLiteral("it is not a Word document"), 0};
        return false;
    }
    Paragraphs paragraphs(&out->units);
    std::vector<QString> open;       // paragraphs being read; a text box's paragraphs sit inside another
    std::vector<bool> in_run{false}; // per element depth: directly inside w:r
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (!in_run.empty())
                in_run.pop_back();
            if (word_element(xml, QLatin1String("p")) && !open.empty()) {
                paragraphs.add(open.back());
                open.pop_back();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const bool run_child = !in_run.empty() && in_run.back();
        if (xml.name() == QLatin1String("Fallback")) {
            // Word repeats a text box as a fallback picture's content: read it once.
            xml.skipCurrentElement();
            continue;
        }
        if (word_element(xml, QLatin1String("p")))
            open.emplace_back();
        else if (run_child && !open.empty() && word_element(xml, QLatin1String("t"))) {
            open.back() += xml.readElementText(QXmlStreamReader::IncludeChildElements);
            continue;
        } else if (run_child && !open.empty() && word_element(xml, QLatin1String("tab")))
            open.back() += QLatin1Char('\t');
        else if (run_child && !open.empty() && word_element(xml, QLatin1String("br")))
            open.back() += QLatin1Char('\n');
        in_run.push_back(word_element(xml, QLatin1String("r")));
    }
    if (xml.hasError()) {
        *error = xml_error(xml, part);
        return false;
    }
    return true;
}

} // namespace pelmora
