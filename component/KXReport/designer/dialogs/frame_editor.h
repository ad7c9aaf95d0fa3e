#pragma once
// The four frame lines (visibility, pen style, width, double line) and the diagonal line of
// the selected objects.
#include "core/export/obj_editor_form.h"

#include <array>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QToolButton;
class TKXView;

class TKXFormFrameProp : public TKXObjEditorForm {
    Q_OBJECT
  public:
    explicit TKXFormFrameProp(QWidget* parent = nullptr);

    // Starts from the object's frame; OK writes every selected object that is not a band.
    int ShowEditor(TKXView* view) override;

    // Rows: left, top, right, bottom.
    std::array<QCheckBox*, 4> VisibleBoxes{};
    std::array<QComboBox*, 4> StyleBoxes{};
    std::array<QDoubleSpinBox*, 4> WidthEdits{};
    std::array<QCheckBox*, 4> DoubleBoxes{};
    // Diagonal kinds 1 to 6, row by row.
    std::array<QToolButton*, 6> DiagonalButtons{};
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;

  private:
    void WriteFrame(TKXView& view) const;
};
