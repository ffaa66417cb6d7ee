// The tunings' ambience matrices. docs/tables.md explains their design.
#pragma once

#include "modules/spatial/surround_decoder/upmix_tuning.h"

namespace qel {

// The tuning of the same name without the suffix points to each table, which holds one set for
// speakers and one for a virtualizer. The steady and transient matrices of a set need a row for
// each of that tuning's unit channels.
extern const ResidualTables kFrontsToCentreSidesResiduals;
extern const ResidualTables kFrontsToCentreSidesBacksResiduals;
extern const ResidualTables kFrontsToCentreSidesHeightsResiduals;
extern const ResidualTables kFrontsToAllResiduals;
extern const ResidualTables kSidesToBacksResiduals;
extern const ResidualTables kFrontsToSidesBacksResiduals;
extern const ResidualTables kFrontsToSidesResiduals;
extern const ResidualTables kPairToHeightsResiduals;
extern const ResidualTables kFrontsToSidesHeightsResiduals;
extern const ResidualTables kSidesToBacksHeightsResiduals;
extern const ResidualTables kFrontsToSidesBacksHeightsResiduals;

}  // namespace qel
