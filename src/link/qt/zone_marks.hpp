// Zone marks on the height-map picture: a small circle at each covered node.
#pragma once
#include <QImage>

#include "link/zones.hpp"

namespace lks {

// Circles of the covered nodes of one station's zone (pen width 2, the
// zone's colour), in the order of the nodes.
void drawZoneMarks(QImage& picture, const ZoneGrid& zones, int station);

}  // namespace lks
