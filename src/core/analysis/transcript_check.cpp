/*
 * Checks a token layer's tag codes and documents. Documents are dealt out to parallel parts, and
 * each part counts lines, documents and tokens per code into its own CodeCounts. The parts are
 * summed by code index and sorted by Lines descending, then by code point. flag_codes then gives
 * each row at most one flag and, where one is found, a suggested code. check_tables and
 * suggested_entries only read the finished TranscriptCheck; the table callbacks hold it through a
 * shared_ptr, so the layer stays alive as long as the tables do.
 */
#include "analysis/transcript_check.h"

#include "analysis/parallel.h"
#include "wordlist/word_count.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <numeric>

namespace pelmora {

namespace {

// A valid surrogate pair becomes one code point; a lone surrogate is kept as its own UTF-16 value.
// The UTF-16 size reserved is an upper bound on the count.
std::vector<char32_t> code_points(const QString& s) {
    std::vector<char32_t> out;
    out.reserve(static_cast<std::size_t>(s.size()));
    for (int i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(s[i], s[i + 1]));
            ++i;
        } else {
            out.push_back(s[i].unicode());
        }
    }
    return out;
}

// Keeps only three rows. After each row the swaps make back1 the row just filled and back2 the one
// before, and the old back2 is overwritten next. If a is empty, back1 is still 0..m, so the result
// is m. For example, "AB" against "BA" gives row one [1,1,1], and the transposition step turns the
// last cell from 2 into back2[0]+1 = 1.
int osa(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    const std::size_t n = a.size(), m = b.size();
    // Three rows of the table: two back for transpositions.
    std::vector<int> back2(m + 1), back1(m + 1), row(m + 1);
    std::iota(back1.begin(), back1.end(), 0);
    for (std::size_t i = 1; i <= n; ++i) {
        row[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({back1[j] + 1, row[j - 1] + 1, back1[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], back2[j - 2] + 1);
        }
        std::swap(back2, back1);
        std::swap(back1, row);
    }
    return back1[m];
}

// Counts of one run of documents; merged in order afterwards.
struct CodeCounts {
    // The stamps hold the last line and document in which each code was counted, so a code tagged
    // twice on one line adds one line and one document. Each part owns one instance, so no lock is
    // needed.
    std::vector<std::int32_t> lines, documents, line_stamp, document_stamp;
    std::vector<std::int64_t> tokens;
    explicit CodeCounts(std::size_t codes)
        : lines(codes, 0), documents(codes, 0), line_stamp(codes, -1), document_stamp(codes, -1), tokens(codes, 0) {}
};

bool has_bracket(QStringView text) {
    return text.contains(QLatin1Char('[')) || text.contains(QLatin1Char(']'));
}

// Credits each token to the code of the latest tag before it, carrying across line ends within the
// document. Every tag counts as a speaker here, whatever the speaker map says. Tokens before the
// document's first tag go to no code, because current starts at -1.
void check_document(const TokenLayer& layer, int d, CodeCounts* counts, DocumentCheck* out, const CancelFlag* cancel) {
    const Document& doc = layer.table()->document(d);
    const DocumentTokens& dt = layer.document(d);
    const std::vector<Tag>& tags = dt.tags();
    out->tokens_before_first_speaker_tag = dt.tokens_before_first_speaker_tag();
    std::int32_t current = -1; // the code in effect if every tag named a speaker
    for (int i = 0; i < doc.line_count(); ++i) {
        // Cancellation is polled every 1024 lines. The partly filled output is dropped by
        // check_transcripts when cancelled.
        if ((i & 1023) == 0 && cancelled(cancel))
            return;
        const QStringRef ref = doc.line(i);
        const QStringView line(ref.constData(), ref.size());
        // pos is the first token of the line not yet credited to a code.
        int pos = dt.line_first(i);
        int outside = 0; // where the text outside tags resumes
        bool unmatched = false;
        for (int t = dt.line_first_tag(i); t < dt.line_first_tag(i + 1); ++t) {
            const Tag& tag = tags[static_cast<std::size_t>(t)];
            const auto c = static_cast<std::size_t>(tag.code);
            const int before = dt.first_token_from(i, tag.start);
            if (current >= 0)
                counts->tokens[static_cast<std::size_t>(current)] += before - pos;
            pos = before;
            current = tag.code;
            // The line stamp alone is not enough, since line i of a later document has the same
            // number; the document is compared too.
            if (counts->line_stamp[c] != i || counts->document_stamp[c] != d) {
                counts->line_stamp[c] = i;
                ++counts->lines[c];
            }
            if (counts->document_stamp[c] != d) {
                counts->document_stamp[c] = d;
                ++counts->documents[c];
            }
            // Checks the text between the end of the previous tag (or the line start) and this
            // tag.
            unmatched = unmatched || has_bracket(line.mid(outside, tag.start - outside));
            outside = tag.end;
        }
        // The rest of the line goes to the last code seen, which may come from an earlier line.
        if (current >= 0)
            counts->tokens[static_cast<std::size_t>(current)] += dt.line_first(i + 1) - pos;
        // Stored 1-based.
        if (unmatched || has_bracket(line.mid(outside)))
            out->unmatched_bracket_lines.push_back(i + 1);
    }
}

// Expects checks in check_transcripts' sort order. leader therefore maps each key to its spelling
// with the most Lines, and that spelling is what a Variant is pointed to.
void flag_codes(const QStringList& codes, std::vector<CodeCheck>* checks) {
    // Table order is also the order in which a suggestion is chosen: most Lines, then by code point.
    std::vector<QString> keys, last_parts;
    std::vector<std::vector<char32_t>> key_points;
    QHash<QString, std::int32_t> leader; // per key, its first code in table order
    for (const CodeCheck& c : *checks) {
        keys.push_back(code_key(codes[c.code]));
        key_points.push_back(code_points(keys.back()));
        last_parts.push_back(last_name_part(codes[c.code]));
        if (!leader.contains(keys.back()))
            leader.insert(keys.back(), c.code);
    }
    // The first code in table order with at least five times the Lines of row i for which
    // fits(i, j) holds, or -1.
    auto most_used = [&](std::size_t i, auto fits) {
        for (std::size_t j = 0; j < checks->size(); ++j) {
            const CodeCheck& other = (*checks)[j];
            // Rows are sorted by Lines descending, so once a row has fewer than five times row i's
            // Lines, no later one can qualify. For example, a code with 10 lines is only compared
            // with codes of 50 or more.
            if (static_cast<std::int64_t>(other.lines) < 5 * static_cast<std::int64_t>((*checks)[i].lines))
                break;
            if (fits(i, j))
                return other.code;
        }
        return -1;
    };
    // A length difference above one cannot give distance 1, so the cheap size test skips the OSA
    // table.
    auto typo_of = [&](std::size_t i, std::size_t j) {
        const auto diff =
            static_cast<std::int64_t>(key_points[i].size()) - static_cast<std::int64_t>(key_points[j].size());
        return diff >= -1 && diff <= 1 && osa(key_points[i], key_points[j]) == 1;
    };
    // A different key sharing the last name part, e.g. JUDGE_ALITO and ALITO.
    auto similar_to = [&](std::size_t i, std::size_t j) {
        return keys[j] != keys[i] && last_parts[j] == last_parts[i];
    };
    // The branches are tried in order and the first that applies wins. The suggestion is assigned
    // inside the condition, so a failed search leaves -1.
    for (std::size_t i = 0; i < checks->size(); ++i) {
        CodeCheck& c = (*checks)[i];
        const QString& code = codes[c.code];
        if (code.isEmpty()) {
            c.flag = CodeFlag::Empty;
        } else if (looks_like_annotation(code)) {
            c.flag = CodeFlag::Annotation;
        } else if (leader.value(keys[i]) != c.code) {
            c.flag = CodeFlag::Variant;
            c.suggestion = leader.value(keys[i]);
        } else if (key_points[i].size() >= 5 && (c.suggestion = most_used(i, typo_of)) >= 0) {
            c.flag = CodeFlag::Typo;
        } else if (code_points(last_parts[i]).size() >= 4 && (c.suggestion = most_used(i, similar_to)) >= 0) {
            c.flag = CodeFlag::Similar;
        }
    }
}

// Column indexes of the code table, in caption order.
enum CodeColumn { ColCode, ColLines, ColDocuments, ColTokens, ColFlag, ColSuggestion, ColMappedTo };

// What the map's entry for every document makes of a code; a code mapped in single documents only
// has no one answer.
QString mapped_to(const SpeakerMap& map, const QString& code) {
    // An entry with no speaker reads as an annotation.
    if (const SpeakerMap::Entry* e = map.find(code))
        return e->speaker.value_or(QStringLiteral("annotation"));
    return map.has_document_entry(code) ? QStringLiteral("per document") : QString();
}

} // namespace

// CodeFlag::None falls to the default and gives an empty string.
QString flag_name(CodeFlag flag) {
    switch (flag) {
    case CodeFlag::Empty:
        return QStringLiteral("empty");
    case CodeFlag::Annotation:
        return QStringLiteral("annotation");
    case CodeFlag::Variant:
        return QStringLiteral("variant");
    case CodeFlag::Typo:
        return QStringLiteral("typo");
    case CodeFlag::Similar:
        return QStringLiteral("similar");
    default:
        return {};
    }
}

// Upper-cases the whole string first, then keeps letters and decimal digits: "Dr. Smith" gives
// "DRSMITH".
QString code_key(const QString& code) {
    QString key;
    const QString upper = code.toUpper();
    for (const char32_t cp : code_points(upper)) {
        const QChar::Category cat = QChar::category(cp);
        const bool letter = cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other;
        if (letter || cat == QChar::Number_DecimalDigit)
            key.append(QString::fromUcs4(&cp, 1));
    }
    return key;
}

// start and end move after every name character, so at the end they mark the last run. A code with
// no letter or digit gives an empty string.
QString last_name_part(const QString& code) {
    int start = 0, end = 0; // the last run found, in UTF-16 units
    int run = -1;           // where the run being read began
    // The index steps by one or two UTF-16 units, so a surrogate pair is read as one code point.
    for (int i = 0; i < code.size();) {
        const int width = code[i].isHighSurrogate() && i + 1 < code.size() && code[i + 1].isLowSurrogate() ? 2 : 1;
        const char32_t cp = width == 2 ? QChar::surrogateToUcs4(code[i], code[i + 1]) : code[i].unicode();
        const QChar::Category cat = QChar::category(cp);
        const bool in_name =
            (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other) || cat == QChar::Number_DecimalDigit;
        if (in_name && run < 0)
            run = i;
        i += width;
        if (in_name) {
            start = run;
            end = i;
        } else {
            run = -1;
        }
    }
    return code.mid(start, end - start).toUpper();
}

int osa_distance(const QString& a, const QString& b) {
    return osa(code_points(a), code_points(b));
}

// "inaudible" (lower case only) and anything containing "10:32" count. The pattern is unanchored,
// so a time stamp anywhere matches. "Q" and a code with no letters and no time stamp do not.
bool looks_like_annotation(const QString& code) {
    static const QRegularExpression time_stamp(QStringLiteral("\\d+:\\d\\d"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    bool lower = false, upper = false;
    for (const char32_t cp : code_points(code)) {
        const QChar::Category cat = QChar::category(cp);
        lower = lower || cat == QChar::Letter_Lowercase;
        upper = upper || cat == QChar::Letter_Uppercase;
    }
    return (lower && !upper) || time_stamp.match(code).hasMatch();
}

std::shared_ptr<const TranscriptCheck> check_transcripts(const TokenLayer::Ptr& layer, const CancelFlag* cancel) {
    auto check = std::make_shared<TranscriptCheck>();
    check->layer = layer;
    const int docs = layer->document_count();
    check->documents.resize(static_cast<std::size_t>(docs));
    const auto code_count = static_cast<std::size_t>(layer->codes().size());

    std::int64_t tokens = layer->token_count();
    // There is at least one part and never more parts than documents. Documents are dealt
    // round-robin (p, p+parts, ...), so each document and its DocumentCheck belong to exactly one
    // part.
    const int parts = std::min(std::max(docs, 1), threads_for_work(tokens, 1 << 20));
    std::vector<CodeCounts> counts(static_cast<std::size_t>(parts), CodeCounts(code_count));
    run_parts(parts, [&](int p) {
        for (int d = p; d < docs; d += parts)
            check_document(*layer, d, &counts[static_cast<std::size_t>(p)],
                           &check->documents[static_cast<std::size_t>(d)], cancel);
    });
    // A cancelled run returns nothing rather than partial counts.
    if (cancelled(cancel))
        return nullptr;

    // Summing documents across parts is exact because no document is split between parts.
    for (std::size_t c = 0; c < code_count; ++c) {
        CodeCheck row{static_cast<std::int32_t>(c), 0, 0, 0};
        for (const CodeCounts& part : counts) {
            row.lines += part.lines[c];
            row.documents += part.documents[c];
            row.tokens += part.tokens[c];
        }
        check->codes.push_back(row);
    }
    const QStringList& codes = layer->codes();
    // flag_codes depends on this order for both the leaders and the early stop in most_used.
    std::sort(check->codes.begin(), check->codes.end(), [&](const CodeCheck& a, const CodeCheck& b) {
        if (a.lines != b.lines)
            return a.lines > b.lines;
        return code_point_less(codes[a.code], codes[b.code]);
    });
    flag_codes(codes, &check->codes);
    return check;
}

std::vector<ResultTable> check_tables(const std::shared_ptr<const TranscriptCheck>& check) {
    ResultTable codes;
    codes.captions = QStringList{QStringLiteral("Code"),     QStringLiteral("Lines"), QStringLiteral("Documents"),
                                 QStringLiteral("Tokens"),   QStringLiteral("Flag"),  QStringLiteral("Suggestion"),
                                 QStringLiteral("Mapped to")};
    codes.numeric = {0, 1, 1, 1, 0, 0, 0};
    codes.rows = static_cast<int>(check->codes.size());
    // Both callbacks capture the shared_ptr, so rows stay readable after the caller drops its
    // copy.
    codes.value = [check](int row, int column) {
        const CodeCheck& c = check->codes[static_cast<std::size_t>(row)];
        switch (column) {
        case ColLines:
            return static_cast<double>(c.lines);
        case ColDocuments:
            return static_cast<double>(c.documents);
        case ColTokens:
            return static_cast<double>(c.tokens);
        default:
            // Text columns report NaN as their numeric value.
            return std::numeric_limits<double>::quiet_NaN();
        }
    };
    codes.text = [check](int row, int column) {
        const CodeCheck& c = check->codes[static_cast<std::size_t>(row)];
        const QStringList& names = check->layer->codes();
        switch (column) {
        case ColCode:
            return names[c.code];
        case ColLines:
            return QString::number(c.lines);
        case ColDocuments:
            return QString::number(c.documents);
        case ColTokens:
            return QString::number(c.tokens);
        case ColFlag:
            return flag_name(c.flag);
        case ColMappedTo:
            return mapped_to(check->layer->speaker_map(), names[c.code]);
        // The Suggestion column: an annotation shows "annotation", and a row without a suggestion
        // shows nothing.
        default:
            if (c.flag == CodeFlag::Annotation)
                return QStringLiteral("annotation");
            return c.suggestion < 0 ? QString() : names[c.suggestion];
        }
    };

    ResultTable documents;
    documents.captions = QStringList{QStringLiteral("Document"), QStringLiteral("Tokens Before First Speaker Tag"),
                                     QStringLiteral("Unmatched Bracket Lines"), QStringLiteral("Line Numbers")};
    documents.numeric = {0, 1, 1, 0};
    documents.rows = static_cast<int>(check->documents.size());
    documents.value = [check](int row, int column) {
        const DocumentCheck& d = check->documents[static_cast<std::size_t>(row)];
        // Only columns 1 and 2 are numeric, matching documents.numeric.
        if (column == 1)
            return static_cast<double>(d.tokens_before_first_speaker_tag);
        if (column == 2)
            return static_cast<double>(d.unmatched_bracket_lines.size());
        return std::numeric_limits<double>::quiet_NaN();
    };
    documents.text = [check](int row, int column) {
        const DocumentCheck& d = check->documents[static_cast<std::size_t>(row)];
        switch (column) {
        case 0:
            return check->layer->table()->document(row).name();
        case 1:
            return QString::number(d.tokens_before_first_speaker_tag);
        case 2:
            return QString::number(d.unmatched_bracket_lines.size());
        // The unmatched line numbers, separated by spaces.
        default: {
            QString numbers;
            for (const std::int32_t line : d.unmatched_bracket_lines) {
                if (!numbers.isEmpty())
                    numbers += QLatin1Char(' ');
                numbers += QString::number(line);
            }
            return numbers;
        }
        }
    };
    return {codes, documents};
}

// rows index the sorted codes vector and are not range-checked. Annotations become entries without
// a speaker, rows with a suggestion become aliases to it, and all other rows are skipped.
std::vector<SpeakerMap::Entry> suggested_entries(const TranscriptCheck& check, const std::vector<int>& rows) {
    std::vector<SpeakerMap::Entry> entries;
    const QStringList& codes = check.layer->codes();
    for (const int row : rows) {
        const CodeCheck& c = check.codes[static_cast<std::size_t>(row)];
        if (c.flag == CodeFlag::Annotation)
            entries.push_back({codes[c.code], std::nullopt});
        else if (c.suggestion >= 0)
            entries.push_back({codes[c.code], codes[c.suggestion]});
    }
    return entries;
}

} // namespace pelmora
