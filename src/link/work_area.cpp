/*
 * Builds the starting snapshot by position: the seventh header word is HdrTempo.
 */
#include "link/work_area.h"

WorkSnapshot InitialSnapshot() { return WorkSnapshot{{0, 0, 0, 0, 0, 0, 120, 0}, {}, {}, {}, {}}; }
