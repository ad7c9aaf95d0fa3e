/*
 * Keeps a process-wide list that pairs the class name of a screen control with the class info of
 * its printer. KXRegisterControlPrinters feeds a fixed table through KXRegisterFormReportObject,
 * which creates the list on first use; KXFormReportObjects lends it out for reading and
 * KXFreeFormReportObjects drops it. The entries are plain data, and no printer object is created
 * here.
 */
#include "grid/control_printers.h"

#include <memory>

namespace {

std::unique_ptr<std::vector<TKXAddInFormReportObjectInfo>> Registry;

} // namespace

KX_DEFINE_CLASS(TKXFormReportObject, TObject)
KX_DEFINE_CLASS(TKXPrintCheckBox, TKXFormReportObject)
KX_DEFINE_CLASS(TKXPrintShape, TKXFormReportObject)
KX_DEFINE_CLASS(TKXPrintImage, TKXFormReportObject)
KX_DEFINE_CLASS(TKXPrintControl, TKXFormReportObject)
KX_DEFINE_CLASS(TKXPrintEdit, TKXFormReportObject)
KX_DEFINE_CLASS(TKXPrintRichEdit, TKXFormReportObject)
KX_DEFINE_CLASS(TKXPrintDateTimePicker, TKXFormReportObject)
KX_DEFINE_CLASS(TKXPrintListView, TKXFormReportObject)
KX_DEFINE_CLASS(TKXFormPrintChart, TKXFormReportObject)
KX_DEFINE_CLASS(TKXFormPrintDBChart, TKXFormReportObject)
KX_DEFINE_CLASS(TKXFormPrintStringGrid, TKXFormReportObject)
KX_DEFINE_CLASS(TKXFormPrintDBGrid, TKXFormReportObject)
KX_DEFINE_CLASS(TKXPrintChart, TComponent)

void KXRegisterFormReportObject(const AnsiString& controlClass, const TClassInfo& printerClass) {
    if (!Registry) Registry = std::make_unique<std::vector<TKXAddInFormReportObjectInfo>>();
    // Only the address is stored, so the class info must outlive the list. Duplicates are not
    // checked: running KXRegisterControlPrinters twice gives 34 entries instead of 17.
    Registry->push_back({controlClass, &printerClass});
}

const std::vector<TKXAddInFormReportObjectInfo>* KXFormReportObjects() {
    // The list stays owned here, so a pointer kept across KXFreeFormReportObjects dangles.
    return Registry.get();
}

void KXRegisterControlPrinters() {
    const std::pair<const char*, const TClassInfo&> entries[] = {
        {"TCheckBox", TKXPrintCheckBox::StaticClassInfo()},
        {"TShape", TKXPrintShape::StaticClassInfo()},
        {"TDBImage", TKXPrintImage::StaticClassInfo()},
        {"TImage", TKXPrintImage::StaticClassInfo()},
        {"TListBox", TKXPrintControl::StaticClassInfo()},
        {"TMemo", TKXPrintControl::StaticClassInfo()},
        {"TLabel", TKXPrintControl::StaticClassInfo()},
        {"TDBLookupComboBox", TKXPrintEdit::StaticClassInfo()},
        {"TComboBox", TKXPrintEdit::StaticClassInfo()},
        {"TEdit", TKXPrintEdit::StaticClassInfo()},
        {"TRichEdit", TKXPrintRichEdit::StaticClassInfo()},
        {"TDateTimePicker", TKXPrintDateTimePicker::StaticClassInfo()},
        {"TListView", TKXPrintListView::StaticClassInfo()},
        {"TChart", TKXFormPrintChart::StaticClassInfo()},
        {"TDBChart", TKXFormPrintDBChart::StaticClassInfo()},
        {"TStringGrid", TKXFormPrintStringGrid::StaticClassInfo()},
        {"TDBGrid", TKXFormPrintDBGrid::StaticClassInfo()},
    };
    for (const auto& [control, printer] : entries)
        KXRegisterFormReportObject(control, printer);
}

void KXFreeFormReportObjects() {
    // A repeated call ends here; a registration made after freeing starts a new list.
    if (!Registry) return;
    Registry->clear();
    Registry.reset();
}
