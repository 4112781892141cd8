#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace pelmora {

/**
 * The two ways of finding speaker codes on a line. Files take any text between the nearest
 * brackets; pasted text only takes runs of printable ASCII other than the blank.
 */
enum class CodePattern { File, Pasted };

/** Every speaker code on the line, left to right, without overlap. */
QStringList find_codes(QStringView line, CodePattern pattern);

/**
 * The last code of the file pattern in the text made of `head`, then `line`, where `line` is read
 * only as far as it has been advanced; the two are scanned as one string, so a bracket opened in
 * head can close in line. Each character is read once however often the reading point moves on,
 * so following the last code along a line costs time in proportion to the line. The texts must
 * outlive the scanner's use of them.
 */
class LastFileCode {
public:
    void start(QStringView head, QStringView line);
    /** Reads `line` up to `end` (exclusive); `end` never goes back. */
    void advance_to(qsizetype end);
    /** How many codes were found so far; the last code changes exactly when this grows. */
    int found() const { return found_; }
    /** The last code found so far; only when found() > 0. */
    QString code() const;

private:
    QStringView head_, line_;
    qsizetype read_ = 0;  // characters of head, then line, read so far
    qsizetype open_ = -1; // an open bracket still waiting for its close, or -1
    qsizetype from_ = 0, to_ = 0;
    int found_ = 0;
};

} // namespace pelmora
