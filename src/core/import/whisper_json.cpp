/*
 * Reads a JSON transcript into units. The root may be an object with a "segments" array, whose
 * items give start and end in seconds, or one with a "transcription" array, whose items give
 * offsets from and to in milliseconds. Each item must be an object with a string text and numeric
 * times, and the first item that is not refuses the whole file. Speakers are read only in the
 * segments shape, and texts stay raw for the shared cleaning step.
 */
#include "import/readers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pelmora {

namespace {

int line_of_byte(const QByteArray& bytes, int offset) {
    int line = 1;
    for (int i = 0; i < std::min(offset, bytes.size()); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && !(i + 1 < bytes.size() && bytes[i + 1] == '\n')))
            ++line;
    return line;
}

// Only a JSON number counts as a time: a string such as "1.5" is refused, as is any number
// json_number_to_ms cannot convert.
bool time_of(const QJsonValue& value, int scale, std::int64_t* ms) {
    if (!value.isDouble())
        return false;
    const std::optional<std::int64_t> t = json_number_to_ms(value.toDouble(), scale);
    if (!t)
        return false;
    *ms = *t;
    return true;
}

} // namespace

bool read_whisper_json(const QByteArray& bytes, SourceUnits* out, ImportError* error) {
    // Invalid bytes become U+FFFD before parsing, as in every other format.
    const QByteArray utf8 = decode_source_utf8(bytes).toUtf8();
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        *error = {QStringLiteral("it is not valid JSON (%1)").arg(parse_error.errorString()),
                  line_of_byte(utf8, parse_error.offset)};
        return false;
    }
    const QJsonObject root = doc.object();
    // The segments shape wins when both arrays are present. A root that is not an object reads as
    // an empty one and gets this refusal.
    const bool whisper = root.value(QLatin1String("segments")).isArray();
    if (!whisper && !root.value(QLatin1String("transcription")).isArray()) {
        *error = {QStringLiteral("it holds neither an array segments nor an array transcription"), 0};
        return false;
    }
    const QJsonArray items = root.value(QLatin1String(whisper ? "segments" : "transcription")).toArray();
    out->units.reserve(static_cast<std::size_t>(items.size()));
    for (int k = 0; k < items.size(); ++k) {
        const QJsonObject item = items[k].toObject();
        const QJsonValue text = item.value(QLatin1String("text"));
        Unit unit;
        // `ok` gathers every check of the item; the times are read only while it is still true, so
        // the first failed check ends the reading of that item.
        bool ok = items[k].isObject() && text.isString();
        if (whisper) {
            ok = ok && time_of(item.value(QLatin1String("start")), 1000, &unit.start) &&
                 time_of(item.value(QLatin1String("end")), 1000, &unit.end);
        } else {
            const QJsonObject offsets = item.value(QLatin1String("offsets")).toObject();
            ok = ok && time_of(offsets.value(QLatin1String("from")), 1, &unit.start) &&
                 time_of(offsets.value(QLatin1String("to")), 1, &unit.end);
        }
        const QJsonValue speaker = item.value(QLatin1String("speaker"));
        // A speaker may be a string, null or absent, and any other kind refuses the segment; in
        // the transcription shape the speaker field is never looked at.
        if (whisper && speaker.isString())
            unit.speaker = speaker.toString();
        else if (whisper && !speaker.isUndefined() && !speaker.isNull())
            ok = false;
        if (!ok) {
            *error = {whisper ? QStringLiteral("segment %1 is not an object with start and end (seconds), text and "
                                               "an optional speaker")
                                    .arg(k + 1)
                              : QStringLiteral("transcription element %1 is not an object with offsets from and to "
                                               "(milliseconds) and text")
                                    .arg(k + 1),
                      0};
            return false;
        }
        unit.text = text.toString();
        out->units.push_back(std::move(unit));
    }
    return true;
}

} // namespace pelmora
