#pragma once
// The designers' about box: the application's title with "-报表设计器" as caption, the version
// and an OK button.
#include <QDialog>

class QLabel;
class QPushButton;

class TKXFormAbout : public QDialog {
    Q_OBJECT
  public:
    explicit TKXFormAbout(QWidget* parent = nullptr);

    QLabel* VersionLabel = nullptr;
    QPushButton* OkButton = nullptr;
};
