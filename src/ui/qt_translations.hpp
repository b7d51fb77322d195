// Qt's own texts (message-box and file-dialog buttons) in Russian.
#pragma once

namespace lks {

// Loads qtbase_ru from Qt's translations folder into the application;
// false when the file is not there (the buttons then stay in English).
bool installQtTranslations();

}  // namespace lks
