/*
 * Turns argv into a CliArgs. The first bare argument is the command; every later bare argument and
 * each --paste become sources tagged "f:" or "p:" in argument order. Every other option is looked
 * up in kOptions and stored by name with its value. The remaining helpers read that map: list and
 * number convert values, cli_term turns the term options into a search pattern, and cli_scope
 * checks --docs and --speakers against the loaded table. Every error goes through cli_fail, which
 * prints and exits.
 */
#include "cli_args.h"

#include <cstdio>

namespace {

// takes_value decides whether the parser consumes a value, from the next argument or after '=', or
// refuses one.
struct OptionInfo {
    const char* name;
    bool takes_value;
};

// Every option of every command; each command names those it takes (see cli_main.cpp).
constexpr OptionInfo kOptions[] = {
    {"paste", true},
    {"o", true},
    {"term", true},
    {"multi", false},
    {"match", true},
    {"docs", true},
    {"speakers", true},
    {"except-speakers", true},
    {"speaker-map", true},
    {"notes", false},
    {"by-document", false},
    {"count", false},
    {"freq", false},
    {"full", false},
    {"doc", true},
    {"line", true},
    {"context", true},
    {"sort", true},
    {"span", true},
    {"across-turns", false},
    {"min", true},
    {"n", true},
    {"ref-docs", true},
    {"ref-speakers", true},
    {"ref-except-speakers", true},
    {"by", true},
    {"plot", true},
    {"tiers", true},
    {"times", false},
};

// Linear search by the name without dashes; nullptr for an unlisted name, which the parser reports
// as an unknown option.
const OptionInfo* find_option(const QString& name) {
    for (const OptionInfo& option : kOptions)
        if (name == QLatin1String(option.name))
            return &option;
    return nullptr;
}

} // namespace

// std::exit does not unwind the stack, so automatic objects of the callers, such as an uncommitted
// CliOutput, are never destroyed.
void cli_fail(const QString& message, int status) {
    cli_note(message);
    std::exit(status);
}

void cli_note(const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// QString::split keeps empty parts and trims nothing: "a,,b" gives three names, "--docs=" gives
// one empty name, and "a, b" gives " b".
std::optional<QStringList> CliArgs::list(const QString& name) const {
    if (!has(name))
        return std::nullopt;
    return value(name).split(QLatin1Char(','));
}

int CliArgs::number(const QString& name, int fallback, int low, int high) const {
    if (!has(name))
        return fallback;
    bool ok = false;
    const int n = value(name).toInt(&ok);
    if (!ok || n < low || n > high)
        cli_fail(QStringLiteral("--%1 takes a whole number from %2 to %3").arg(name).arg(low).arg(high));
    return n;
}

CliArgs parse_cli_args(const QStringList& argv, const char* usage) {
    CliArgs a;
    if (argv.size() < 2)
        cli_fail(QString::fromUtf8(usage));
    for (int i = 1; i < argv.size(); ++i) {
        const QString& s = argv[i];
        // Help and version take effect where they stand. An error in an earlier argument ends the
        // program first, and a value consumed by the option before them is not read as help.
        if (s == QLatin1String("-h") || s == QLatin1String("--help")) {
            std::fputs(usage, stdout);
            std::exit(0);
        }
        if (s == QLatin1String("--version")) {
            std::printf("pelmora-cli %s\n", PELMORA_VERSION);
            std::exit(0);
        }
        // A lone "-" counts as a bare argument, so it becomes the command or a file source.
        if (s == QLatin1String("-") || !s.startsWith(QLatin1Char('-'))) {
            if (a.command.isEmpty())
                a.command = s;
            else
                a.sources.append(QStringLiteral("f:") + s);
            continue;
        }
        // -o is the one short option; long ones may carry their value after '='.
        QString name = s.startsWith(QLatin1String("--")) ? s.mid(2) : s.mid(1);
        std::optional<QString> inline_value;
        // An inline value is split off only in the "--" form, so "-o=x" keeps the name "o=x",
        // which is not found and is reported as unknown.
        if (const int eq = name.indexOf(QLatin1Char('=')); eq >= 0 && s.startsWith(QLatin1String("--"))) {
            inline_value = name.mid(eq + 1);
            name = name.left(eq);
        }
        const OptionInfo* known =
            (s.startsWith(QLatin1String("--")) || name == QLatin1String("o")) ? find_option(name) : nullptr;
        // Accepts "o" only with a single dash and every other name only with two, so "--o" and
        // "-term" fail. "--" and "--=x" also fail, because their name is empty.
        if (!known || name.isEmpty() || (name == QLatin1String("o")) != !s.startsWith(QLatin1String("--")))
            cli_fail(QStringLiteral("Unknown option %1 (see --help)").arg(s));
        QString v;
        // The next argument is taken as the value even when it starts with a dash: "--term -x"
        // searches for "-x".
        if (known->takes_value) {
            if (inline_value)
                v = *inline_value;
            else if (i + 1 < argv.size())
                v = argv[++i];
            else
                cli_fail(QStringLiteral("%1 needs a value").arg(s));
        } else if (inline_value) {
            cli_fail(QStringLiteral("%1 takes no value").arg(QStringLiteral("--") + name));
        }
        // --paste joins the file sources, so loading keeps argument order. Any other option given
        // twice keeps its last value, since QMap::insert replaces it.
        if (name == QLatin1String("paste"))
            a.sources.append(QStringLiteral("p:") + v);
        else
            a.options.insert(name, v);
    }
    // Only concordance and wordlist refuse both options; the analysis commands combine --docs with
    // --speakers.
    if (a.has(QStringLiteral("docs")) && a.has(QStringLiteral("speakers")) &&
        (a.command == QLatin1String("concordance") || a.command == QLatin1String("wordlist")))
        cli_fail(QStringLiteral("Give --docs or --speakers, not both."));
    return a;
}

CliTerm cli_term(const CliArgs& a) {
    using namespace pelmora;
    const bool multi = a.has(QStringLiteral("multi"));
    WordMode mode = multi ? WordMode::Multi : WordMode::Single;
    const QString match_name = a.value(QStringLiteral("match"), QStringLiteral("equals"));
    MatchMode match = MatchMode::Equals;
    if (match_name == QLatin1String("starts"))
        match = MatchMode::StartsWith;
    else if (match_name == QLatin1String("ends"))
        match = MatchMode::EndsWith;
    else if (match_name == QLatin1String("anywhere"))
        match = MatchMode::Anywhere;
    else if (match_name != QLatin1String("equals"))
        cli_fail(QStringLiteral("--match takes equals, starts, ends or anywhere"));
    // check_term may print a help note and replace the mode with check.suggested. The pattern is
    // built from check.token, not from the raw --term value.
    const TermCheck check = check_term(a.value(QStringLiteral("term")), mode);
    if (check.help_message) {
        cli_note(QStringLiteral("Help: ") + *check.help_message);
        mode = check.suggested;
    }
    // Compound/Multi-word turns Equals on, and it stays on after a switch back to Single Word.
    if (multi || mode == WordMode::Multi)
        match = MatchMode::Equals;
    // Example: --multi --match anywhere searches with the Equals shape, because the Multi mode
    // forces Equals above.
    return {pattern_for(check.token, match), mode, match};
}

// Speakers are checked against the table's raw speaker codes with no speaker map, and documents by
// find_document. Options that were not given stay nullopt in the returned Scope.
pelmora::Scope cli_scope(const CliArgs& a, const pelmora::LineTable& table) {
    const auto docs = a.list(QStringLiteral("docs"));
    const auto speakers = a.list(QStringLiteral("speakers"));
    if (docs)
        for (const QString& name : *docs)
            if (table.find_document(name) < 0)
                cli_fail(QStringLiteral("No document named %1 is loaded.").arg(name));
    if (speakers) {
        const QStringList codes = table.speaker_codes();
        for (const QString& code : *speakers)
            if (!codes.contains(code))
                cli_fail(QStringLiteral("No speaker code %1 occurs in the loaded documents.").arg(code));
    }
    return {docs, speakers};
}
