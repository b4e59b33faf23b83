/*
 * Runs CheckRowLines on the pass's caches before handing out one row's.
 */
#include "panels/row_pass.h"

RowLineCache& CheckedLines(const RowPass& pass, int channel) {
  CheckRowLines(pass.Lines, *pass.DrawnElsewhere);
  return pass.Lines->Rows[channel];
}
