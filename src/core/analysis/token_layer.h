#pragma once

#include "analysis/speaker_map.h"
#include "corpus/cancel.h"
#include "corpus/line_table.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace pelmora {

using FormId = std::uint32_t;
/** Index into TokenLayer::speaker_names(); kNoSpeaker is the null speaker before any speaker tag. */
using SpeakerId = std::int32_t;
constexpr SpeakerId kNoSpeaker = 0;

/** A bracketed tag on a line: from its '[' to just after its ']'. */
struct Tag {
    std::int32_t line;
    std::int32_t start;
    std::int32_t end;
    std::int32_t code; // index into TokenLayer::codes()
};

/** A round-bracket note on a line, from its '(' to just after its ')', when notes are not speech. */
struct Note {
    std::int32_t start;
    std::int32_t end;
};

/** The tokens, tags and turns of one document. Token indexes count from the document's start. */
class DocumentTokens {
public:
    int token_count() const { return static_cast<int>(form_.size()); }
    FormId form(int token) const { return form_[static_cast<std::size_t>(token)]; }
    /** Where the token starts in its (trimmed) line, in UTF-16 units. */
    int start(int token) const { return start_[static_cast<std::size_t>(token)]; }
    /** Where the token ends in its line: recomputed from the text, which is cheaper than storing it. */
    int end(int token, const Document& document) const;
    /** The same, given the text of the token's line. */
    int end_in_line(int token, QStringView line) const;
    int line_of(int token) const;
    /** Tokens of line i are [line_first(i), line_first(i + 1)). */
    int line_first(int line) const { return line_first_[static_cast<std::size_t>(line)]; }

    const std::vector<Tag>& tags() const { return tags_; }
    /** Tags of line i are tags()[line_first_tag(i) .. line_first_tag(i + 1)). */
    int line_first_tag(int line) const { return line_first_tag_[static_cast<std::size_t>(line)]; }

    /** Notes of line i are notes()[line_first_note(i) .. line_first_note(i + 1)); none when notes are speech. */
    const std::vector<Note>& notes() const { return notes_; }
    int line_first_note(int line) const {
        return line_first_note_.empty() ? 0 : line_first_note_[static_cast<std::size_t>(line)];
    }

    /** Turns: maximal runs of tokens with one speaker; turn t holds [turn_first(t), turn_first(t + 1)). */
    int turn_count() const { return static_cast<int>(turn_speaker_.size()); }
    int turn_first(int turn) const { return turn_first_[static_cast<std::size_t>(turn)]; }
    SpeakerId turn_speaker(int turn) const { return turn_speaker_[static_cast<std::size_t>(turn)]; }
    int turn_of(int token) const;
    SpeakerId speaker_of(int token) const { return turn_speaker(turn_of(token)); }

    /** The speaker in effect at a place in a line (a speaker tag counts from its end). */
    SpeakerId speaker_at(int line, int offset) const;
    /** Index of the first token that ends after `offset` in `line` (the token count if none). */
    int position_at(int line, int offset, const Document& document) const;
    /** Index of the first token that starts at or after `offset` in `line` (the token count if none). */
    int first_token_from(int line, int offset) const;
    /** Tokens before the first speaker tag. */
    int tokens_before_first_speaker_tag() const { return before_first_speaker_tag_; }

private:
    friend class TokenLayerBuilder;
    std::vector<FormId> form_;
    std::vector<std::int32_t> start_;
    std::vector<std::int32_t> line_first_; // line count + 1
    std::vector<Tag> tags_;
    std::vector<std::int32_t> line_first_tag_; // line count + 1
    std::vector<Note> notes_;
    std::vector<std::int32_t> line_first_note_; // line count + 1, or empty when notes are speech
    std::vector<SpeakerId> line_speaker_;       // the speaker in effect where each line starts
    std::vector<SpeakerId> tag_effect_;         // per tag: the speaker in effect from its end
    std::vector<std::int32_t> turn_first_;      // turn count + 1
    std::vector<SpeakerId> turn_speaker_;
    int before_first_speaker_tag_ = 0;
};

/**
 * The corpus as the analyses read it: every tag (and note, when notes are not speech), every
 * token with its interned form and the speaker in effect, and the turns; built once per line
 * table and speaker map and shared immutably between threads.
 */
class TokenLayer {
public:
    using Ptr = std::shared_ptr<const TokenLayer>;

    /** Builds the layer on every core; returns nullptr when cancelled. */
    static Ptr build(const LineTable::Ptr& table, const SpeakerMap& map, const CancelFlag* cancel = nullptr);

    const LineTable::Ptr& table() const { return table_; }
    const SpeakerMap& speaker_map() const { return map_; }
    int document_count() const { return static_cast<int>(documents_.size()); }
    const DocumentTokens& document(int i) const { return documents_[static_cast<std::size_t>(i)]; }
    std::int64_t token_count() const { return token_count_; }

    /** The distinct forms; form ids index them. */
    int form_count() const { return static_cast<int>(forms_.size()); }
    const QString& form_text(FormId id) const { return forms_[id]; }
    /** Occurrences of a form in the whole corpus. */
    std::uint32_t form_frequency(FormId id) const { return form_frequency_[id]; }
    /** The form's place in code-point order of the texts (equal ranks only for equal texts). */
    std::uint32_t form_rank(FormId id) const { return form_rank_[id]; }
    /** The id of a form, or -1 when it does not occur. */
    std::int64_t find_form(const QString& form) const;

    /** Speaker names: kNoSpeaker is "None", then the mapped names of speaker tags in order of first appearance. */
    const QStringList& speaker_names() const { return speaker_names_; }
    const QString& speaker_name(SpeakerId id) const { return speaker_names_[id]; }
    /** The id of a mapped speaker name, or -1 (the null speaker has no name to look up). */
    SpeakerId find_speaker(const QString& name) const;

    /** Every distinct tag code in order of first appearance. */
    const QStringList& codes() const { return codes_; }

private:
    friend class TokenLayerBuilder;
    LineTable::Ptr table_;
    SpeakerMap map_;
    std::vector<DocumentTokens> documents_;
    std::int64_t token_count_ = 0;
    std::vector<QString> forms_;
    std::vector<std::uint32_t> form_frequency_;
    std::vector<std::uint32_t> form_rank_;
    QHash<QString, FormId> form_index_;
    QStringList speaker_names_;
    QHash<QString, SpeakerId> speaker_index_;
    QStringList codes_;
};

/** The form of a token's text: lower-cased as the analyses compare words. */
QString token_form(QStringView run);

/** Calls f(start, end) for each tag of a line, left to right: '[' to the first ']' after it. */
template <typename F> void for_each_tag(QStringView line, F f) {
    qsizetype i = 0;
    while (true) {
        const qsizetype open = line.indexOf(QLatin1Char('['), i);
        if (open < 0)
            return;
        const qsizetype close = line.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            return;
        f(static_cast<int>(open), static_cast<int>(close + 1));
        i = close + 1;
    }
}

} // namespace pelmora
