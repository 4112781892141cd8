#pragma once

#include "export/csv.h"

class QAbstractItemModel;

/**
 * What a view shows, frozen for a job: our own models share their immutable data; any other
 * model has its display texts copied. A null model gives a snapshot without a model.
 */
pelmora::TableSnapshot snapshot_of(const QAbstractItemModel* model);
