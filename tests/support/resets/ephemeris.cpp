/*
 * Clears ephemeris state between tests by calling FreePlanetTerms.
 */
#include "ephemeris/planet_series.h"
#include "support/program_state.h"

void ResetEphemerisState() { FreePlanetTerms(); }
