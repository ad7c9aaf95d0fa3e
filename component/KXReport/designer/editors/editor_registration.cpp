#include "designer/editors/editor_registration.h"

#include "designer/contract/designer_form.h"
#include "designer/editors/expression_builder.h"
#include "designer/editors/field_picker.h"
#include "designer/editors/memo_editor.h"
#include "platform/forms/modal_dialogs.h"

#include <QCheckBox>

void KXRegisterDesignerEditors() {
    TKXDesignerDialogs& dialogs = KXDesignerDialogs();
    dialogs.ChooseField = [](bool& useTableName, AnsiString& field, bool& dbFieldOnly) {
        TKXFieldsForm form(KXCurrentDesigner ? KXCurrentDesigner->Report : nullptr);
        form.chkUseTableName->setChecked(useTableName);
        const bool ok = ShowModalDialog(form) == mrOk;
        if (ok) {
            useTableName = form.chkUseTableName->isChecked();
            field = form.FieldName;
            dbFieldOnly = form.DBFieldOnly;
        }
        return ok;
    };
    dialogs.BuildExpression = [](AnsiString& expression) {
        return KXGetExpression({}, expression, nullptr, 0);
    };
    dialogs.CreateMemoEditor = []() -> QWidget* { return new TKXEditorForm; };
}
