#pragma once

#include "analysis/speaker_map.h"
#include "corpus/line_table.h"
#include "corpus/selection.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace pelmora {

/**
 * The whole working state as a project file keeps it: 28 entries, stored in this order under
 * these keys (the second selection key is spelt "conc_selected_speakerss"). The last three came
 * later; a file without them opens with their start values.
 */
struct ProjectRecord {
    LineTable::Ptr combined_files_lines;      // "combined_files_lines"
    QStringList listview_speaker_code;        // "listview_speaker_code"
    QStringList listview_files_conc;          // "listview_files_conc"
    QStringList listview_files_conc_merged;   // "listview_files_conc_merged"
    QStringList listview_speaker_code_merged; // "listview_speaker_code_merged"
    Selection conc_selected_files;            // "conc_selected_files": null or a list
    Selection conc_selected_speakers;         // "conc_selected_speakerss": null, a text or a list
    QString lineEdit;                         // "lineEdit"
    bool radio_single_wd = true;              // "radio_single_wd"
    bool radio_multi_wd = false;              // "radio_multi_wd"
    bool radio_equals = true;                 // "radio_equals"
    bool radio_starts_with = false;           // "radio_starts_with"
    bool radio_ends_with = false;             // "radio_ends_with"
    bool radio_anywhere = false;              // "radio_anywhere"
    QString label_itm_sel_conc;               // "label_itm_sel_conc"
    bool radio_search_all = true;             // "radio_search_all"
    bool radio_search_merged = false;         // "radio_search_merged"
    bool radio_search_selection = false;      // "radio_search_selection"
    bool radio_sort_alpha = true;             // "radio_sort_alpha"
    bool radio_sort_frequency = false;        // "radio_sort_frequency"
    QString label_file_name;                  // "label_file_name"
    Selection wordlist_selected_files;        // "wordlist_selected_files": null or a list
    Selection wordlist_selected_speakers;     // "wordlist_selected_speakers": null or a list
    QString label_FileName;                   // "label_FileName"
    /** "table_results_to_export_model": the clipboard's rows of texts; absent when the file has none. */
    std::optional<std::vector<QStringList>> table_results_to_export_model;
    /**
     * "speaker_map": what codes stand for in the analyses, everywhere or in one document; empty
     * (every code itself) when absent. Its notes setting is the entry below, not this one.
     */
    SpeakerMap speaker_map;
    /** "kwic_sort": the concordance's sort keys by name ("R1", "L2", ...); none when absent. */
    QStringList kwic_sort;
    /** "notes_not_speech": the analyses leave round-bracket notes out of speech; false when absent. */
    bool notes_not_speech = false;
};

/** The 28 keys in the order in which they are written. */
const QStringList& project_keys();

/**
 * The key of the one optional entry, "line_times": the start and end of each line, written after
 * the 27 only when some document has times (the documents keep them; the record has no field).
 */
const QString& line_times_key();

} // namespace pelmora
