/*
 * Holds the fixed names under which a project's entries are stored: the 28 keys in write order and
 * the separate key of the optional line-times entry, each built once in a function-local static
 * and returned by reference.
 */
#include "project/project_record.h"

namespace pelmora {

// A key's position here must match the order of the key() calls in write_project_json(), not just
// its name; "conc_selected_speakerss" is spelt as stored.
const QStringList& project_keys() {
    static const QStringList keys{
        QStringLiteral("combined_files_lines"),
        QStringLiteral("listview_speaker_code"),
        QStringLiteral("listview_files_conc"),
        QStringLiteral("listview_files_conc_merged"),
        QStringLiteral("listview_speaker_code_merged"),
        QStringLiteral("conc_selected_files"),
        QStringLiteral("conc_selected_speakerss"),
        QStringLiteral("lineEdit"),
        QStringLiteral("radio_single_wd"),
        QStringLiteral("radio_multi_wd"),
        QStringLiteral("radio_equals"),
        QStringLiteral("radio_starts_with"),
        QStringLiteral("radio_ends_with"),
        QStringLiteral("radio_anywhere"),
        QStringLiteral("label_itm_sel_conc"),
        QStringLiteral("radio_search_all"),
        QStringLiteral("radio_search_merged"),
        QStringLiteral("radio_search_selection"),
        QStringLiteral("radio_sort_alpha"),
        QStringLiteral("radio_sort_frequency"),
        QStringLiteral("label_file_name"),
        QStringLiteral("wordlist_selected_files"),
        QStringLiteral("wordlist_selected_speakers"),
        QStringLiteral("label_FileName"),
        QStringLiteral("table_results_to_export_model"),
        QStringLiteral("speaker_map"),
        QStringLiteral("kwic_sort"),
        QStringLiteral("notes_not_speech"),
    };
    return keys;
}

const QString& line_times_key() {
    static const QString key = QStringLiteral("line_times");
    return key;
}

} // namespace pelmora
