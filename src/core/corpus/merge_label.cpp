/*
 * Builds and reads back merge labels, and prints names in the bracket form that labels use.
 * names_in_merge_label reverses merge_label by splitting the text after the last colon at white
 * space and dropping every single quote. printed_name picks a quote character, then escapes that
 * quote, backslash, tab, newline, CR and unprintable code points. printed_list joins printed names
 * with ", " inside brackets.
 */
#include "corpus/merge_label.h"

namespace pelmora {

QString merge_label(const QStringList& names) {
    QString label = QStringLiteral("Merge of:");
    for (const QString& n : names)
        label += QStringLiteral(" '") + n + QLatin1Char('\'');
    return label;
}

QStringList names_in_merge_label(const QString& label) {
    // Without a colon, lastIndexOf gives -1 and the whole label is read; "Merge of: 'a' 'b'"
    // yields a and b.
    const QString tail = label.mid(label.lastIndexOf(QLatin1Char(':')) + 1);
    QStringList names;
    int i = 0;
    const int n = tail.size();
    while (i < n) {
        while (i < n && tail[i].isSpace())
            ++i;
        const int start = i;
        while (i < n && !tail[i].isSpace())
            ++i;
        if (i > start) {
            QString name = tail.mid(start, i - start);
            // Quotes are removed anywhere in the token, not only at its ends.
            name.remove(QLatin1Char('\''));
            names.append(name.trimmed());
        }
    }
    return names;
}

namespace {

// Only U+0020 counts among the spaces; a no-break space or line separator is escaped.
bool printable(char32_t cp) {
    if (cp == 0x20)
        return true;
    switch (QChar::category(cp)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

QString hex_escape(char32_t cp) {
    if (cp < 0x100)
        return QStringLiteral("\\x%1").arg(static_cast<uint>(cp), 2, 16, QLatin1Char('0'));
    if (cp < 0x10000)
        return QStringLiteral("\\u%1").arg(static_cast<uint>(cp), 4, 16, QLatin1Char('0'));
    return QStringLiteral("\\U%1").arg(static_cast<uint>(cp), 8, 16, QLatin1Char('0'));
}

} // namespace

QString printed_name(const QString& name) {
    const bool has_single = name.contains(QLatin1Char('\''));
    const bool has_double = name.contains(QLatin1Char('"'));
    // Double quotes only for a name holding ' and no ": it's prints as "it's"; a name with both
    // kinds uses ' and escapes each '.
    const QChar quote = (has_single && !has_double) ? QLatin1Char('"') : QLatin1Char('\'');
    QString out(quote);
    const int n = name.size();
    for (int i = 0; i < n; ++i) {
        char32_t cp = name[i].unicode();
        // A surrogate pair is joined into one code point so its category is judged whole; a lone
        // surrogate stays one unit and gets escaped.
        if (QChar::isHighSurrogate(cp) && i + 1 < n && name[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        if (cp == quote.unicode() || cp == '\\')
            out += QLatin1Char('\\') + QChar(static_cast<ushort>(cp));
        else if (cp == '\t')
            out += QStringLiteral("\\t");
        else if (cp == '\n')
            out += QStringLiteral("\\n");
        else if (cp == '\r')
            out += QStringLiteral("\\r");
        else if (!printable(cp))
            out += hex_escape(cp);
        else if (cp >= 0x10000)
            out += QString::fromUcs4(&cp, 1);
        else
            out += QChar(static_cast<ushort>(cp));
    }
    out += quote;
    return out;
}

QString printed_list(const QStringList& names) {
    QString out = QStringLiteral("[");
    for (int i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(", ");
        out += printed_name(names[i]);
    }
    out += QLatin1Char(']');
    return out;
}

} // namespace pelmora
