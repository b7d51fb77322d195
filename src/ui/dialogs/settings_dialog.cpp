/*
 * Reads and stores three settings: the GeoData folder, the radio catalogue file and the
 * propagation model. The catalogue path and the model stay in the dialog until saved, whereas a
 * chosen folder goes straight into the caller's string. onSave() writes the folder, the catalogue
 * and the model in that order and closes the dialog only if none of them throws. The free
 * functions give access to the catalogue and model settings without a dialog.
 */
#include "ui/dialogs/settings_dialog.hpp"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QPushButton>
#include <QSettings>
#include <algorithm>
#include <filesystem>

#include "common/error.hpp"
#include "files/config.hpp"
#include "files/radio_catalogue.hpp"
#include "ui/dialogs/dialog_frame.hpp"
#include "ui/prompts.hpp"

namespace lks {

// An empty result means the built-in catalogue. A failed existence check counts as no file instead
// of throwing, but reading a file that exists may throw, and callers have to expect that.
std::string readRadioCatalogueSetting() {
    std::error_code ec;
    if (!std::filesystem::exists(kRadioConfigFileName, ec)) return {};
    return readGeoDataConfig(kRadioConfigFileName);
}

PropagationModel readPropagationModelSetting() {
    const QString text = QSettings().value(QLatin1String(kPropagationModelSetting)).toString();
    // A stored name that parsePropagationModel() does not recognise falls back to submodel 1.
    return parsePropagationModel(text.toStdString()).value_or(PropagationModel::subModel1);
}

void writePropagationModelSetting(PropagationModel model) {
    const QString key = QLatin1String(kPropagationModelSetting), value = QLatin1String(propagationModelName(model));
    QSettings().setValue(key, value);  // written when the object goes
    // setValue() returns no result, so the value is read back through a second QSettings object
    // and a difference is treated as a failed save.
    if (QSettings().value(key).toString() != value)
        throw Error("Не удалось сохранить модель распространения в настройках окна");
}

namespace {
// The size without an error message. kHeight is also the y at which the message starts; the last
// control ends at 220, which leaves a margin of 8.
constexpr int kWidth = 300, kHeight = 228;
}

// The path is held by reference, so the caller's string must outlive the dialog.
SettingsDialog::SettingsDialog(std::string& geoDataPath, QWidget* parent) : QDialog(parent), geoDataPath_(geoDataPath) {
    frameDialog(this, "Form7", QStringLiteral("Настройки"), kWidth, kHeight);
    // inner is 284 and half is 139 after integer division; the right-hand buttons start at 8 + 139
    // + 5 = 152 and end at 291.
    const int inner = kWidth - 16, half = (inner - 5) / 2;

    pathLabel = new QLabel(QStringLiteral("Папка GeoData"), this);
    pathLabel->setObjectName(QStringLiteral("Label1"));
    pathLabel->setGeometry(8, 8, inner, 20);
    pathLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    pathLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));

    folderEdit = new QLineEdit(this);
    folderEdit->setObjectName(QStringLiteral("geoDataFolder"));
    folderEdit->setGeometry(8, 30, inner, 24);
    // The path can be changed only through the folder prompt, which returns an existing folder or
    // nothing.
    folderEdit->setReadOnly(true);
    folderEdit->setAccessibleName(QStringLiteral("Папка GeoData"));
    folderEdit->setAccessibleDescription(QStringLiteral("Папка карт МСЭ, рельефа и покрова, которую читает программа"));
    pathLabel->setBuddy(folderEdit);

    chooseButton = new QPushButton(QStringLiteral("Выбрать"), this);
    chooseButton->setObjectName(QStringLiteral("Button1"));
    chooseButton->setAccessibleName(QStringLiteral("Выбрать папку GeoData"));
    chooseButton->setGeometry(8, 58, half, 30);
    chooseButton->setAutoDefault(false);

    saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    saveButton->setObjectName(QStringLiteral("Button2"));
    saveButton->setAccessibleName(QStringLiteral("Сохранить папку GeoData"));
    saveButton->setGeometry(8 + half + 5, 58, half, 30);
    saveButton->setAutoDefault(false);

    catalogueCaption = new QLabel(QStringLiteral("Каталог радиостанций"), this);
    catalogueCaption->setObjectName(QStringLiteral("catalogueCaption"));
    catalogueCaption->setGeometry(8, 98, inner, 18);
    catalogueCaption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    catalogueCaption->setStyleSheet(QStringLiteral("font-weight: bold;"));

    catalogueLabel = new QLabel(this);
    catalogueLabel->setObjectName(QStringLiteral("catalogueLabel"));
    catalogueLabel->setGeometry(8, 116, inner, 18);
    catalogueLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);

    catalogueButton = new QPushButton(QStringLiteral("Файл…"), this);
    catalogueButton->setObjectName(QStringLiteral("catalogueButton"));
    catalogueButton->setAccessibleName(QStringLiteral("Выбрать файл каталога радиостанций"));
    catalogueButton->setGeometry(8, 138, half, 30);
    catalogueButton->setAutoDefault(false);

    catalogueClearButton = new QPushButton(QStringLiteral("Встроенный"), this);
    catalogueClearButton->setObjectName(QStringLiteral("catalogueClearButton"));
    catalogueClearButton->setAccessibleName(QStringLiteral("Только встроенный каталог радиостанций"));
    catalogueClearButton->setGeometry(8 + half + 5, 138, half, 30);
    catalogueClearButton->setAutoDefault(false);

    modelCaption = new QLabel(QStringLiteral("Модель распространения"), this);
    modelCaption->setObjectName(QStringLiteral("modelCaption"));
    modelCaption->setGeometry(8, 176, inner, 18);
    modelCaption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    modelCaption->setStyleSheet(QStringLiteral("font-weight: bold;"));

    modelCombo = new QComboBox(this);
    modelCombo->setObjectName(QStringLiteral("modelCombo"));
    modelCombo->setAccessibleName(QStringLiteral("Модель распространения"));
    // The order of the items matters: index 0 is submodel 1 and index 1 the full model, both for
    // the selection set below and in chosenModel().
    modelCombo->addItem(QStringLiteral("подмодель 1"));
    modelCombo->addItem(QStringLiteral("полная модель P.2001"));
    modelCombo->setItemData(0, QStringLiteral("ITU-R P.2001, подмодель 1: нормальное распространение у поверхности Земли"),
                            Qt::ToolTipRole);
    modelCombo->setItemData(1, QStringLiteral("ITU-R P.2001 целиком: подмодели 1–4 (с тропосферным рассеянием и "
                                              "спорадическим слоем E); нужны карты FoEs*.txt и TropoClim.txt"),
                            Qt::ToolTipRole);
    modelCombo->setGeometry(8, 196, inner, 24);
    modelCombo->setCurrentIndex(readPropagationModelSetting() == PropagationModel::full ? 1 : 0);
    modelCaption->setBuddy(modelCombo);

    catalogueErrorIcon = new QLabel(this);
    catalogueErrorIcon->setObjectName(QStringLiteral("catalogueErrorIcon"));
    catalogueErrorIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    catalogueErrorIcon->setGeometry(8, kHeight, 16, 16);
    catalogueErrorIcon->setAccessibleName(QStringLiteral("Ошибка"));
    catalogueErrorIcon->hide();
    catalogueError = new QLabel(this);
    catalogueError->setObjectName(QStringLiteral("catalogueError"));
    catalogueError->setWordWrap(true);
    // The message is the text of an exception and may quote anything from a file; as plain text,
    // characters such as "<" are shown and not taken as markup.
    catalogueError->setTextFormat(Qt::PlainText);
    catalogueError->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    catalogueError->setStyleSheet(QStringLiteral("color: #b00000;"));
    catalogueError->setAccessibleName(QStringLiteral("Ошибка каталога радиостанций"));
    catalogueError->hide();

    try {
        cataloguePath = readRadioCatalogueSetting();
    } catch (const std::exception&) {
        cataloguePath.clear();  // an unreadable radios.cfg: the shipped catalogue, until saved
    }
    // Kept so that onSave() can tell whether the choice has changed. After a failed read both
    // paths are empty, which counts as unchanged.
    readCataloguePath_ = cataloguePath;
    showFolder();
    showCatalogue();

    connect(chooseButton, &QPushButton::clicked, this, [this] { onChoose(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { onSave(); });
    connect(catalogueButton, &QPushButton::clicked, this, [this] { onChooseCatalogue(); });
    connect(catalogueClearButton, &QPushButton::clicked, this, [this] {
        // Changes only the choice; radios.cfg is removed by onSave(). An error about a file chosen
        // before no longer applies, so it is taken down as well.
        cataloguePath.clear();
        showCatalogueError({});
        showCatalogue();
    });
}

PropagationModel SettingsDialog::chosenModel() const {
    // An index other than 1, including -1 for no selection, gives submodel 1.
    return modelCombo->currentIndex() == 1 ? PropagationModel::full : PropagationModel::subModel1;
}

void SettingsDialog::showFolder() {
    const QString path = QString::fromStdString(geoDataPath_);
    folderEdit->setText(path.isEmpty() ? QStringLiteral("не выбрана") : QDir::toNativeSeparators(path));
    folderEdit->setToolTip(folderEdit->text());
    // setText() leaves the cursor at the end, which would show the tail of a long path; this
    // brings its beginning into view.
    folderEdit->setCursorPosition(0);
}

void SettingsDialog::showCatalogue() {
    const QString path = QString::fromStdString(cataloguePath);
    // The label has room for the file name only, so the full path goes into the tooltip and the
    // accessible name.
    const QString text = path.isEmpty() ? QStringLiteral("встроенный") : QFileInfo(path).fileName();
    catalogueLabel->setText(text);
    catalogueLabel->setToolTip(path);
    catalogueLabel->setAccessibleName(QStringLiteral("Каталог радиостанций: ") + (path.isEmpty() ? text : path));
}

void SettingsDialog::showCatalogueError(const QString& error) {
    catalogueError->setText(error);
    catalogueErrorIcon->setVisible(!error.isEmpty());
    catalogueError->setVisible(!error.isEmpty());
    catalogueError->setAccessibleDescription(error);
    // The dialog grows by the message below the catalogue's buttons.
    const int width = kWidth - 16 - 22;
    // Needs the new text already set. The label is 262 wide, with 22 kept for the icon and its
    // gap. A message 32 high gives 40 with the margin, so the window grows from 228 to 268; an
    // empty one gives 0 and the window shrinks back.
    const int height = error.isEmpty() ? 0 : catalogueError->heightForWidth(width) + 8;
    // Without a message height - 8 is -8, hence the lower bound of 0.
    catalogueError->setGeometry(8 + 22, kHeight, width, std::max(height - 8, 0));
    setFixedSize(kWidth, kHeight + height);
}

void SettingsDialog::onChoose() {
    const QString start = QString::fromStdString(geoDataPath_);
    const QString folder = prompts().existingFolder(this, QStringLiteral("Папка GeoData"), start);
    // An empty name means the prompt was cancelled; the folder stays as it was.
    if (folder.isEmpty()) return;
    QString path = QDir::toNativeSeparators(folder);
    // The stored folder always ends with a separator. The root of a drive already has one, and the
    // test keeps it from being doubled.
    if (!path.endsWith(QDir::separator())) path += QDir::separator();
    geoDataPath_ = path.toStdString();
    showFolder();
}

void SettingsDialog::onChooseCatalogue() {
    // The prompt opens in the folder of the current catalogue, or in the working directory when
    // the built-in one is in use.
    const QString start = cataloguePath.empty() ? QDir::currentPath()
                                                : QFileInfo(QString::fromStdString(cataloguePath)).absolutePath();
    const QString file = prompts().openFileName(this, QStringLiteral("Каталог радиостанций"), start,
                                                QStringLiteral("CSV (*.csv)"));
    if (file.isEmpty()) return;
    // Read now: a catalogue that does not read is not stored.
    try {
        // The rows read are discarded; the call is made for the exception it throws on a bad file.
        readRadioCatalogue(std::filesystem::path(file.toStdString()));
    } catch (const std::exception& e) {
        // The catalogue chosen earlier stays in force, since cataloguePath is assigned only after
        // a successful read.
        showCatalogueError(QString::fromUtf8(e.what()));
        catalogueError->setFocus();
        return;
    }
    showCatalogueError({});
    cataloguePath = QDir::toNativeSeparators(file).toStdString();
    showCatalogue();
}

void SettingsDialog::onSave() {
    try {
        // Goes first, so the folder is already stored if the catalogue file or the model then
        // fails.
        writeGeoDataConfig(kGeoDataConfigFileName, geoDataPath_);
        std::error_code ec;
        // Three cases: an unchanged path touches nothing, a new path is written, and a cleared one
        // removes the file, because readRadioCatalogueSetting() takes a missing file for the
        // built-in catalogue.
        if (cataloguePath == readCataloguePath_) {
            // radios.cfg as it was (an unreadable one too: the GeoData folder is still saved).
        } else if (!cataloguePath.empty())
            writeGeoDataConfig(kRadioConfigFileName, cataloguePath);
        else if (std::filesystem::exists(kRadioConfigFileName, ec) && !std::filesystem::remove(kRadioConfigFileName, ec))
            throw Error(std::string("Не удалось удалить ") + kRadioConfigFileName + ": " + ec.message());
        writePropagationModelSetting(chosenModel());
    } catch (const std::exception& e) {
        prompts().error(this, QString::fromUtf8(e.what()));
        // The dialog stays open with its choices, so saving can be tried again.
        return;
    }
    accept();
}

}  // namespace lks
