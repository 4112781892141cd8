#pragma once

#include "common/analysis_host.h"
#include "concordance/search_term.h"

#include <QWidget>

#include <memory>

namespace Ui {
class TermEntry;
}
class Dialogs;

/** A term as an analysis searches it: the request the Concordance page would run, and its pattern. */
struct EnteredTerm {
    ConcordanceRequest request;
    QString pattern;
};

/**
 * The term of an analysis, entered as on the Concordance page: the term, Single Word or
 * Compound/Multi-word, and how a single word matches. A multi-word term is matched whole, so the
 * match modes rest on Equals while it is chosen.
 */
class TermEntry : public QWidget {
    Q_OBJECT

public:
    explicit TermEntry(QWidget* parent = nullptr);
    ~TermEntry() override;

    QString text() const;
    void set_text(const QString& text);
    pelmora::WordMode word_mode() const;
    void set_word_mode(pelmora::WordMode mode);
    pelmora::MatchMode match_mode() const;
    void set_match_mode(pelmora::MatchMode mode);
    /** The field's grey hint and tool tip, which say what the page does with the term. */
    void set_hint(const QString& placeholder, const QString& tool_tip);

    /**
     * The term checked against the word mode as the Concordance page checks it: where it does not
     * fit, the help box says so and the other word mode is chosen. The match mode is read after.
     */
    EnteredTerm checked(Dialogs& dialogs);

signals:
    /** Enter was pressed in the field. */
    void submitted();

private:
    std::unique_ptr<Ui::TermEntry> ui_;
};
