#pragma once
// The grid designer's cell dialogs: the properties of the selected cells (display format,
// alignment, font and borders), the header, footer and caption texts of a grid page, the
// number of rows and columns, and a number-with-unit dialog for widths, heights and counts.
#include "core/base/display_format.h"
#include "core/base/unit_type.h"
#include "grid/grid_cell.h"
#include "platform/graphics/gdi_objects.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TKXColorPickerButton;
class TKXGridEx;
class TKXSpinEdit;

// One edge of the border records: 1 top, 2 horizontal inside, 3 bottom, 4 left, 5 vertical
// inside, 6 right. Width in screen pixels.
struct TKXBorderEdge {
    bool Visible = false;
    uint8_t Style = 0;
    double Width = 1;
    TColor Color = clBlack;
    bool Double = false;
};

class TKXCellPropForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXCellPropForm(QWidget* parent = nullptr);
    ~TKXCellPropForm() override;

    TKXGridEx* Grid = nullptr; // set before showing
    // Called on OK just before the cells are written (the caller records its undo step).
    std::function<void()> OnBeforeApply;
    TKXGridRect Selection;
    TKXDisplayFormat FormatRecord;
    bool BordersChanged = false;
    std::array<TKXBorderEdge, 6> Edges; // index = edge number - 1
    TFont& PreviewFont() const { return *FPreviewFont; }

    // Tabs: display format, alignment, font, borders.
    QTabWidget* Tabs = nullptr;
    QListWidget* KindList = nullptr;
    QListWidget* FormatList = nullptr;
    QLineEdit* DecimalsEdit = nullptr;
    QLineEdit* DelimiterEdit = nullptr;
    QLineEdit* FormatEdit = nullptr;
    QComboBox* HAlignCombo = nullptr;
    QComboBox* VAlignCombo = nullptr;
    QCheckBox* WordWrapCheck = nullptr;
    QListWidget* FontList = nullptr;
    QListWidget* StyleList = nullptr;
    QListWidget* SizeList = nullptr;
    QLineEdit* SizeEdit = nullptr;
    QPushButton* ColorButton = nullptr;
    QLabel* ColorPanel = nullptr;
    QLabel* Preview = nullptr;
    std::array<QToolButton*, 6> EdgeButtons{}; // tags 1 to 6
    QToolButton* OutsideButton = nullptr;
    QToolButton* InsideButton = nullptr;
    QToolButton* AllButton = nullptr;
    QToolButton* NoneButton = nullptr;
    QListWidget* LineStyleList = nullptr;
    QComboBox* LineWidthCombo = nullptr;
    TKXColorPickerButton* LineColorPicker = nullptr;
    QCheckBox* DoubleCheck = nullptr;
    QWidget* BorderPreview = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // Writes the dialog's values into every owner cell of the selection.
    void ApplyToCells();

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    void BuildFormatTab(QWidget* tab);
    void BuildAlignTab(QWidget* tab);
    void BuildFontTab(QWidget* tab);
    void BuildBorderTab(QWidget* tab);
    void FillFonts();
    void TakeInitialValues();
    void KindChanged();
    void FormatChanged();
    void FontNameChosen();
    void FontStyleChosen();
    void FontSizeChosen();
    void ChooseColor();
    void UpdatePreview();
    // A border button: `edges` are the edge numbers it concerns.
    void BorderButton(const std::vector<int>& edges, int setDown);

    std::unique_ptr<TFont> FPreviewFont;
    AnsiString FDisplayFormat;
};

class TKXFormEditorHF : public QDialog {
    Q_OBJECT
  public:
    explicit TKXFormEditorHF(QWidget* parent = nullptr);

    QTabWidget* Tabs = nullptr;
    // Header Left, Center, Right; footer Left, Center, Right; title; caption Left, Center, Right.
    std::array<QPlainTextEdit*, 10> Memos{};
    std::array<QLabel*, 4> GroupLabels{}; // header, footer, title, caption
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    void SetMemo(int index, const AnsiString& text, const TFont& font);
    AnsiString MemoText(int index) const;
    const TFont& MemoFont(int index) const { return *FFonts[size_t(index)]; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ChooseGroupFont(int group);
    void EditMemo(int index);
    std::array<std::unique_ptr<TFont>, 10> FFonts;
};

class TKXGetGridColumnsForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXGetGridColumnsForm(QWidget* parent = nullptr);
    TKXSpinEdit* RowsEdit = nullptr;
    TKXSpinEdit* ColumnsEdit = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
};

class TKXEditCellWidthForm : public QDialog {
    Q_OBJECT
  public:
    explicit TKXEditCellWidthForm(QWidget* parent = nullptr);
    QLabel* ValueLabel = nullptr;
    TKXSpinEdit* ValueEdit = nullptr;
    QGroupBox* UnitGroup = nullptr;
    std::array<QRadioButton*, 4> UnitButtons{}; // pixels, inches, millimetres, thousandths
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The unit whose button is on.
    TKXUnitType SelectedUnit() const;
    // Turns the unit's button on and makes it the current unit, without converting.
    void SetUnit(TKXUnitType unit);
    // The value in pixels, converted from the current unit.
    int ValueInPixels() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void UnitChosen(TKXUnitType unit);
    TKXUnitType FUnit = kxutScreenPixels;
};
