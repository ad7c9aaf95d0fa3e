#include "designer/dialogs/display_format_editor.h"

TKXDisplayFormatForm::TKXDisplayFormatForm(QWidget* parent) : TKXObjEditorForm(parent) {}
int TKXDisplayFormatForm::ShowEditor(TKXView*) {
    return ShowModal();
}
void TKXDisplayFormatForm::SetFormat(const TKXDisplayFormat& record, const AnsiString& text) {
    FFormat = record;
    FFormatText = text;
}
void TKXDisplayFormatForm::SetFormatWord(uint32_t word, const AnsiString& text) {
    TKXDisplayFormat record;
    record.Kind = uint8_t(word);
    record.Preset = uint8_t(word >> 8);
    record.Decimals = uint8_t(word >> 16);
    record.DecimalSeparator = char(word >> 24);
    SetFormat(record, text);
}
uint32_t TKXDisplayFormatForm::FormatWord() const {
    return uint32_t(FFormat.Kind) | uint32_t(FFormat.Preset) << 8 | uint32_t(FFormat.Decimals) << 16 |
           uint32_t(uint8_t(FFormat.DecimalSeparator)) << 24;
}
