// The one place where the band designer's menus, toolbars and keys arrive: the commands whose
// behaviour the window has run here; the others arrive at the same switch and do nothing yet.
#include "core/base/resource_manager.h"
#include "core/base/units.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_files.h"
#include "designer/band/designer_window.h"
#include "designer/controls/tab_control.h"
#include "designer/editors/editor_registration.h"
#include "designer/insp/insp_form.h"
#include "designer/script/syn_editor.h"
#include "designer/workarea/insert_fields.h"
#include "designer/workarea/palette.h"
#include "designer/workarea/work_space.h"
#include "output/controls/dialog_support.h"
#include "output/controls/toolbar_controls.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/file_utils.h"
#include "platform/rtl/number_format.h"
#include "platform/rtl/string_list.h"

#include <QStatusBar>
#include <QToolButton>

using Cmd = TKXDesignerCommand;

void TKXDesignerForm::Command(TKXDesignerCommand command, int tag) {
    if (KXDesignerFileCommand(*this, command, tag)) return;
    const bool onPage = PageTabs->currentIndex() > 0;
    switch (command) {
    case Cmd::Undo:
        if (onPage)
            Undo();
        else
            ScriptEditor->undo();
        break;
    case Cmd::Redo:
        if (onPage)
            Redo();
        else
            ScriptEditor->redo();
        break;
    case Cmd::Cut:
        if (!onPage) return ScriptEditor->cut();
        Area()->CopyToClipboard();
        Area()->DeleteSelected(true);
        break;
    case Cmd::Copy:
        if (!onPage) return ScriptEditor->copy();
        Area()->CopyToClipboard();
        break;
    case Cmd::Paste:
        Area()->Paste();
        break;
    case Cmd::Delete:
        if (onPage) Area()->DeleteSelected(true);
        break;
    case Cmd::SelectAll:
        if (!onPage) return ScriptEditor->selectAll();
        Area()->SelectAll();
        break;
    case Cmd::Edit:
    case Cmd::EditObject:
        if (onPage && SelNum > 0) EditSelectedObject();
        break;
    case Cmd::FileSave:
        Save();
        break;
    case Cmd::Exit:
        close();
        break;
    case Cmd::ScriptFind:
        if (!onPage) FindInScript(false);
        break;
    case Cmd::ScriptReplace:
        if (!onPage) FindInScript(true);
        break;
    case Cmd::ScriptFindNext:
        if (!onPage) FindNextInScript();
        break;
    case Cmd::ShowToolWindow:
        ToggleToolWindow(tag);
        break;
    case Cmd::Zoom:
        SetZoom(std::max(1, ZoomCombo->currentText().remove('%').toInt()));
        break;
    case Cmd::FontDialog:
        FontDialog();
        break;
    case Cmd::FormatDialog:
    case Cmd::PictureDialog:
    case Cmd::CalcMemoDialog:
    case Cmd::BandDialog:
        ObjectDialog(command);
        break;
    case Cmd::HelpContents:
        break;
    default:
        break;
    }
}

// The visibility of a toolbar or tool window by its Toolbars menu tag.
QWidget* TKXDesignerForm::ToolWindowOfTag(int tag) const {
    switch (tag) {
    case 0:
        return ToolbarBorder;
    case 1:
        return ToolbarStandard;
    case 2:
        return ToolbarEdit;
    case 3:
        return ToolbarComponent;
    case 4:
        return ToolbarAlign;
    case 5:
        return InspForm;
    case 6:
        return ToolBarAddinTools;
    case 7:
        return ToolbarSize;
    case 8:
        return InsFieldsForm;
    case 11:
        return ToolbarModifyPrepared;
    default:
        return nullptr;
    }
}

void TKXDesignerForm::ToggleToolWindow(int tag) {
    QWidget* window = ToolWindowOfTag(tag);
    if (!window) return;
    const bool show = window->isHidden();
    window->setVisible(show);
    if (tag == 8) {
        Button("btnInsertFields")->setChecked(show);
        if (show) InsFieldsForm->RefreshList();
    }
}

// --- saving and closing ------------------------------------------------------------------------

bool TKXDesignerForm::Save() {
    return KXDesignerSave(*this);
}

// Answers whether the window may close, and with which modal result.
bool TKXDesignerForm::FormCloseQuery() {
    return KXDesignerCloseQuery(*this);
}

// --- enabling ----------------------------------------------------------------------------------

void TKXDesignerForm::UpdateControls() {
    const bool onPage = PageTabs->currentIndex() > 0;
    const auto enable = [this](const char* button, const char* item, bool value) {
        if (QToolButton* b = Button(button)) b->setEnabled(value);
        if (QAction* i = MenuItem(item)) i->setEnabled(value);
    };
    enable("btnUndo", "padUndo", onPage ? !UndoBuffer.Empty() && UndoEnabled() : true);
    enable("btnRedo", "padRedo", onPage ? !RedoBuffer.Empty() && UndoEnabled() : true);
    enable("btnFileSave", "padFileSave", GetModified() && !EditPreparedMode);
    StatusBar1->update();
    PBox1->update();
}

void TKXDesignerForm::DesignerKeyDown(QObject*, int&, Qt::KeyboardModifiers) {}

void KXRegisterBandDesigner() {
    KXRegisterDesignerEditors();
    KXDesignerClass = &TKXDesignerForm::StaticClassInfo();
    KXNewMemoStyle = TKXNewMemoStyle();
    KXNewMemoStyle.FontStyle = 0;
    KXNewMemoStyle.FillColor = 0x1FFFFFFF;
    KXNewMemoStyle.FrameWidth = KXFromUnits(kxutScreenPixels, 1);
    KXNewMemoStyle.FontCharset = StrToIntDef(KXLoadText(47337).c_str(), 1);
}
