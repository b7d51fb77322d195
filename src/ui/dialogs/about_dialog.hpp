// About box "О программе": product, purpose, method, the maker's address.
#pragma once
#include <QDialog>

class QLabel;

namespace lks {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* logo = nullptr;  // the maker's logo
    QLabel* productLabel = nullptr;  // product name and version
    QLabel* webLink = nullptr;  // web address, opens the browser
    QLabel* purposeLabel = nullptr;  // purpose
    QLabel* noticeLabel = nullptr;  // the notice line
    QLabel* supportLabel = nullptr;  // support e-mail
    QLabel* recommendationsLabel = nullptr;  // Recommendations

    void onWebLinkClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lks
