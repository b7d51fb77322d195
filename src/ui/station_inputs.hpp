// The "Исходные данные" panel: names, coordinates and radio parameters of
// both stations, season, polarisation and availability. The fields are the
// master while the user edits; leaving a numeric field checks it against its
// range (a comma reads as the decimal point, what is no finite number is
// refused) and takes it into the initial data.
#pragma once
#include <QGroupBox>
#include <QStringList>
#include <array>

#include "link/initial_data.hpp"

class QComboBox;
class QLineEdit;

namespace lks {

class StationInputs : public QGroupBox {
    Q_OBJECT
public:
    // Edits `data`, which must outlive the panel.
    StationInputs(InitialData& data, QWidget* parent);

    // Arrays by station are indexed 1 and 2, as the stations of the data are.
    using PerStation = std::array<QLineEdit*, 3>;
    PerStation stationNameEdit{}, latEdit{}, lonEdit{}, freqEdit{}, txPowerEdit{}, antHeightEdit{}, antGainEdit{},
        sensitivityEdit{};
    QLineEdit* availabilityEdit = nullptr;
    QComboBox* seasonBox = nullptr;
    QComboBox* polarizationBox = nullptr;

    QLineEdit* fieldEdit(FieldId id) const;
    // The data into the fields, each showing the start of its text.
    void showData();
    // One field's value from the data.
    void showField(FieldId id);
    // Every field into the data; the captions of the fields whose text is no
    // number (those keep their value).
    QStringList readData();
    // A numeric field left: taken, or refused (blanked, the focus back in it).
    void onFieldEdited(FieldId id);

signals:
    // A field or a box has put its value into the data (a name, a number
    // taken or refused, the season, the polarisation).
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InitialData& data_;
};

}  // namespace lks
