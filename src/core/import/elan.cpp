/*
 * Reads an ELAN annotation file in one pass of a streaming XML reader, then resolves times once
 * the whole file is read, because annotations name their time slots by id. Time slots go into an
 * id-to-index map and a parallel list of optional millisecond values. Every tier is listed in
 * out->tiers, but only the aligned annotations of tiers without a parent become units, each tagged
 * with its tier and with the tier's participant or, failing that, its id. Each unit's slot ids
 * wait in a list parallel to out->units until missing slot values are filled; then the units are
 * sorted by start, end and tier.
 */
#include "import/readers.h"
#include "import/xml_errors.h"

#include <QHash>
#include <QXmlStreamReader>

namespace pelmora {

namespace {

// The two time slot ids of an aligned annotation, kept until every slot is known, and the line it
// starts on, which the error reports if an id has no slot.
struct Annotation {
    QString slot1, slot2;
    int line = 0;
};

} // namespace

bool read_elan(const QByteArray& bytes, SourceUnits* out, ImportError* error) {
    QXmlStreamReader xml(decode_source_utf8(bytes));
    if (!xml.readNextStartElement()) {
        *error = xml.hasError() ? xml_error(xml, QStringLiteral("it"))
                                : ImportError{QStringLiteral("it holds no XML element"), 0};
        return false;
    }
    if (xml.name() != QLatin1String("ANNOTATION_DOCUMENT")) {
        *error = {QStringLiteral("it is not an ELAN file (its root element is %1)").arg(xml.name()),
                  static_cast<int>(xml.lineNumber())};
        return false;
    }

    QHash<QString, int> slot_index;
    std::vector<std::optional<std::int64_t>> slot_values;
    std::vector<Annotation> annotations;
    std::vector<QString> speakers; // per tier
    int tier = -1;                 // the tier being read
    bool in_speech = false;        // it is a tier without a parent
    Annotation open;
    bool in_annotation = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("TIER"))
                in_speech = false;
            else if (xml.name() == QLatin1String("ALIGNABLE_ANNOTATION"))
                in_annotation = false;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const QStringRef name = xml.name();
        if (name == QLatin1String("TIME_SLOT")) {
            const QString id = attributes.value(QLatin1String("TIME_SLOT_ID")).toString();
            const QStringRef value = attributes.value(QLatin1String("TIME_VALUE"));
            std::optional<std::int64_t> ms;
            if (!value.isEmpty()) {
                // TIME_VALUE is already in milliseconds, hence the scale of 1; an empty or absent
                // value leaves the slot to be filled after the file is read.
                ms = decimal_to_ms(value, 1);
                if (!ms) {
                    *error = {QStringLiteral("the time slot %1 has no valid time").arg(id),
                              static_cast<int>(xml.lineNumber())};
                    return false;
                }
            }
            slot_index.insert(id, static_cast<int>(slot_values.size()));
            slot_values.push_back(ms);
        } else if (name == QLatin1String("TIER")) {
            // A tier with PARENT_REF hangs off another tier: it is still listed, but not as a
            // candidate, and its annotations are skipped.
            in_speech = !attributes.hasAttribute(QLatin1String("PARENT_REF"));
            const QString participant = attributes.value(QLatin1String("PARTICIPANT")).toString();
            const QString id = attributes.value(QLatin1String("TIER_ID")).toString();
            out->tiers.push_back({id, in_speech});
            speakers.push_back(participant.isEmpty() ? id : participant);
            tier = static_cast<int>(out->tiers.size()) - 1;
        } else if (in_speech && name == QLatin1String("ALIGNABLE_ANNOTATION")) {
            open = Annotation{attributes.value(QLatin1String("TIME_SLOT_REF1")).toString(),
                              attributes.value(QLatin1String("TIME_SLOT_REF2")).toString(),
                              static_cast<int>(xml.lineNumber())};
            in_annotation = true;
        } else if (in_annotation && name == QLatin1String("ANNOTATION_VALUE")) {
            Unit unit;
            unit.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            unit.tier = tier;
            unit.speaker = speakers[static_cast<std::size_t>(tier)];
            out->units.push_back(std::move(unit));
            // annotations[k] belongs to out->units[k] only while out->units starts empty, as it
            // does when import_transcript passes it.
            annotations.push_back(open);
            in_annotation = false;
        }
    }
    if (xml.hasError()) {
        *error = xml_error(xml, QStringLiteral("it"));
        return false;
    }

    // A slot without a value stands at the last valued slot before it.
    std::int64_t last = 0;
    // Slots [none, 500, none, 1200] become [0, 500, 500, 1200]; a slot with no valued slot before
    // it gets 0.
    for (auto& v : slot_values) {
        if (v)
            last = *v;
        else
            v = last;
    }
    for (std::size_t k = 0; k < out->units.size(); ++k) {
        const Annotation& a = annotations[k];
        for (const QString* ref : {&a.slot1, &a.slot2}) {
            const auto it = slot_index.constFind(*ref);
            if (it == slot_index.constEnd()) {
                *error = {QStringLiteral("an annotation refers to the time slot %1, which does not exist").arg(*ref),
                          a.line};
                return false;
            }
            (ref == &a.slot1 ? out->units[k].start : out->units[k].end) = *slot_values[static_cast<std::size_t>(*it)];
        }
    }
    sort_by_time(&out->units, true);
    return true;
}

} // namespace pelmora
