/*
 * Holds the single definition of the run's shared options object.
 */
#include "app/options.h"

RunOptions Options;
