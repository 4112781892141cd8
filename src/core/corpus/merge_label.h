#pragma once

#include <QString>
#include <QStringList>

namespace pelmora {

/** The label of a merge: "Merge of:" then each name after a blank, between single quotes. */
QString merge_label(const QStringList& names);

/**
 * The names read back out of a merge label: the part after the last colon, split at white
 * space, single quotes removed. Names with blanks, colons or quotes do not survive this.
 */
QStringList names_in_merge_label(const QString& label);

/** The bracket form in which labels show a list of names, e.g. ['a', 'b']. */
QString printed_list(const QStringList& names);

/** One name as the bracket form quotes it. */
QString printed_name(const QString& name);

} // namespace pelmora
