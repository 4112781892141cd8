#pragma once

#include "concordance/search_term.h"
#include "corpus/line_table.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

/** The command line of pelmora-cli: a command, its options and its sources in argument order. */
struct CliArgs {
    QString command;
    /** "f:" + path or "p:" + NAME=FILE, in argument order. */
    QStringList sources;
    /** Options given, by name without dashes ("term", "o"); switches hold an empty value. */
    QMap<QString, QString> options;

    bool has(const QString& name) const { return options.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const { return options.value(name, fallback); }
    /** A comma-separated list option, or nullopt when it was not given. */
    std::optional<QStringList> list(const QString& name) const;
    /** A whole-number option within [low, high], or `fallback` when absent; anything else ends the program. */
    int number(const QString& name, int fallback, int low, int high) const;
};

/**
 * Reads argv. Options take their value as the next argument or after '=' (--term=walk);
 * an unknown option, a missing value or a value given to a switch ends the program with status 1.
 * -h/--help and --version print and exit 0.
 */
CliArgs parse_cli_args(const QStringList& argv, const char* usage);

/** Prints the message on stderr and exits with `status`. */
[[noreturn]] void cli_fail(const QString& message, int status = 1);
/** Prints a line on stderr. */
void cli_note(const QString& message);

/** The term of --term, --multi and --match as the Concordance page reads its field and radios. */
struct CliTerm {
    QString pattern;
    pelmora::WordMode mode;
    pelmora::MatchMode match;
};
/** Reads the term options; a term that does not fit its word mode gets the window's help note and switch. */
CliTerm cli_term(const CliArgs& args);

/** The window's scope of --docs or --speakers; every name must be loaded (else exit 1). */
pelmora::Scope cli_scope(const CliArgs& args, const pelmora::LineTable& table);
