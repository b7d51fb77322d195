// Text alternatives of the pictures in the window, for assistive technology:
// what the profile chart, the margin chart, the map and the height map show.
#pragma once
#include <QString>

#include "link/analysis.hpp"
#include "link/initial_data.hpp"
#include "link/margin.hpp"

namespace lks {

// Length, highest point, smallest clearance under the line of sight and the
// Fresnel-zone overlap of both directions.
QString profileDescription(const PathAnalysis& analysis);
// The range of the margin along the path in each direction.
QString marginDescription(const MarginSeries& margin);
// The two stations and the length between them (on the map or the height map).
QString stationsDescription(const InitialData& id, bool heightMap);

inline const QString kNoRunDescription = QStringLiteral("нет расчета");

}  // namespace lks
