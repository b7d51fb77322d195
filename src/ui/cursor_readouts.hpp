// The green panel under the map: latitude, longitude, height, land cover,
// distances to the stations and zone margins at the cursor. Each line is
// read by assistive technology as it shows.
#pragma once
#include <QGroupBox>
#include <array>

class QLabel;

namespace lks {

class CursorReadouts : public QGroupBox {
    Q_OBJECT
public:
    explicit CursorReadouts(QWidget* parent);

    QLabel* latitude = nullptr;
    QLabel* longitude = nullptr;
    QLabel* height = nullptr;
    QLabel* landCover = nullptr;
    std::array<QLabel*, 3> distance{};  // by station, 1 and 2
    std::array<QLabel*, 3> margin{};

    // Sets one of the lines above.
    void setLine(QLabel* line, const QString& text);
};

}  // namespace lks
