#pragma once
// The display format of memos and text styles: category, preset, decimal digits and separator,
// and the custom format text.
#include "core/base/display_format.h"
#include "core/export/obj_editor_form.h"
#include "platform/rtl/ansi_string.h"

#include <cstdint>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TKXView;

class TKXDisplayFormatForm : public TKXObjEditorForm {
    Q_OBJECT
  public:
    explicit TKXDisplayFormatForm(QWidget* parent = nullptr);

    // Starts from the memo's format; OK writes every selected memo. The modal result.
    int ShowEditor(TKXView* view) override;

    // Set before ShowModal and read back after OK.
    void SetFormat(const TKXDisplayFormat& record, const AnsiString& text);
    const TKXDisplayFormat& Format() const { return FFormat; }
    const AnsiString& FormatText() const { return FFormatText; }
    // The record as one word: category, entry, decimal digits, separator, lowest byte first.
    void SetFormatWord(uint32_t word, const AnsiString& text);
    uint32_t FormatWord() const;

    QListWidget* CategoryList = nullptr;
    QListWidget* EntryList = nullptr;
    QLabel *DecimalsLabel = nullptr, *SeparatorLabel = nullptr, *FormatLabel = nullptr;
    QLineEdit *DecimalsEdit = nullptr, *SeparatorEdit = nullptr, *FormatEdit = nullptr;
    QPushButton *OkButton = nullptr, *CancelButton = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    TKXDisplayFormat FFormat;
    bool FFilling = false;

    void FillEntries(int category, int entry);
    void UpdateControls();
    void ReadControls();
    AnsiString FFormatText;
};
