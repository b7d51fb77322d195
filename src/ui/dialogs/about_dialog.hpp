// About box "О программе": product, purpose, method, the maker's address.
#pragma once
#include <QDialog>

class QLabel;

namespace lks {

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;  // the maker's logo
    QLabel* Label1 = nullptr;  // product name and version
    QLabel* Label2 = nullptr;  // web address, opens the browser
    QLabel* Label3 = nullptr;  // purpose
    QLabel* Label4 = nullptr;  // the notice line
    QLabel* Label5 = nullptr;  // support e-mail
    QLabel* Label6 = nullptr;  // Recommendations

    void Label2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace lks
