#pragma once
// The dialog that asks which band to insert: one radio button per band type, those the current
// page cannot take disabled.
#include <QDialog>

#include <functional>
#include <vector>

class QGroupBox;
class QPushButton;
class QRadioButton;

class TKXBandTypesForm : public QDialog {
    Q_OBJECT
  public:
    // `hasBand` answers whether the current page already holds a band of a type.
    explicit TKXBandTypesForm(std::function<bool(int bandType)> hasBand, QWidget* parent = nullptr);

    // Set before showing: the page belongs to a child sub-report.
    bool SubReportChild = false;
    // The chosen band type, read after OK; -1 when none can be chosen.
    int BandType = -1;

    QGroupBox* Group = nullptr;
    std::vector<QRadioButton*> Buttons; // index = band type

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void PlaceButtons();

    std::function<bool(int)> FHasBand;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
};
