/*
 * Picks a reader by the file's suffix, runs it over the bytes and turns the resulting units into a
 * document. For the two tiered formats it can also narrow the units to chosen tiers, or only list
 * the tiers a user could choose. Tier choice works by name: each named tier is checked against
 * every tier the reader listed, and units are kept when their tier carries a wanted name.
 */
#include "import/import.h"

#include "import/readers.h"

#include <QSet>

namespace pelmora {

namespace {

bool read_units(SourceFormat format, const QByteArray& bytes, SourceUnits* out, ImportError* error) {
    // Text has no reader here; it leaves the switch and gets the error below.
    switch (format) {
    case SourceFormat::WebVtt:
        return read_webvtt(bytes, out, error);
    case SourceFormat::Srt:
        return read_srt(bytes, out, error);
    case SourceFormat::WhisperJson:
        return read_whisper_json(bytes, out, error);
    case SourceFormat::Chat:
        return read_chat(bytes, out, error);
    case SourceFormat::Elan:
        return read_elan(bytes, out, error);
    case SourceFormat::TextGrid:
        return read_textgrid(bytes, out, error);
    case SourceFormat::Docx:
        return read_docx(bytes, out, error);
    case SourceFormat::Text:
        break;
    }
    // Bracket text is read as it is; it never comes here.
    *error = {QStringLiteral("it is plain text"), 0};
    return false;
}

bool has_tiers(SourceFormat format) {
    return format == SourceFormat::Elan || format == SourceFormat::TextGrid;
}

} // namespace

SourceFormat source_format(const QString& path) {
    // The base name follows the last '/', and the suffix follows the last dot in it:
    // "talk.v2.TextGrid" gives "textgrid" and so TextGrid, while a name with no dot is Text.
    const QString base = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return SourceFormat::Text;
    const QString suffix = base.mid(dot + 1).toLower();
    static const std::pair<QLatin1String, SourceFormat> kSuffixes[] = {
        {QLatin1String("vtt"), SourceFormat::WebVtt},       {QLatin1String("srt"), SourceFormat::Srt},
        {QLatin1String("json"), SourceFormat::WhisperJson}, {QLatin1String("cha"), SourceFormat::Chat},
        {QLatin1String("eaf"), SourceFormat::Elan},         {QLatin1String("textgrid"), SourceFormat::TextGrid},
        {QLatin1String("docx"), SourceFormat::Docx},
    };
    for (const auto& s : kSuffixes)
        if (suffix == s.first)
            return s.second;
    return SourceFormat::Text;
}

std::shared_ptr<const Document> import_transcript(SourceFormat format, const QByteArray& bytes, const QString& name,
                                                  const std::optional<QStringList>& tiers, ImportError* error,
                                                  const CancelFlag* cancel) {
    *error = {};
    SourceUnits source;
    if (!read_units(format, bytes, &source, error))
        return nullptr;
    if (tiers && has_tiers(format)) {
        QSet<QString> known;
        for (const Tier& t : source.tiers)
            known.insert(t.name);
        // Any listed tier may be named, ELAN child tiers and TextGrid point tiers included, though
        // those carry no units and so add none.
        for (const QString& tier : *tiers)
            if (!known.contains(tier)) {
                *error = {QStringLiteral("it has no tier named %1").arg(tier), 0};
                return nullptr;
            }
        const QSet<QString> wanted(tiers->begin(), tiers->end());
        std::vector<Unit> chosen;
        // Units are matched by their tier's name, so tiers that share a name are taken or dropped
        // together.
        for (Unit& u : source.units)
            if (wanted.contains(source.tiers[static_cast<std::size_t>(u.tier)].name))
                chosen.push_back(std::move(u));
        source.units = std::move(chosen);
    }
    return units_to_document(name, source.units, cancel);
}

bool candidate_tiers(SourceFormat format, const QByteArray& bytes, QStringList* tiers, ImportError* error) {
    tiers->clear();
    // Listing tiers reads the whole file with its reader, so a file that fails to read fails here
    // too.
    if (!has_tiers(format))
        return true;
    SourceUnits source;
    if (!read_units(format, bytes, &source, error))
        return false;
    for (const Tier& t : source.tiers)
        if (t.candidate && !tiers->contains(t.name))
            tiers->append(t.name);
    return true;
}

} // namespace pelmora
