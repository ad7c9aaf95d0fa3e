/*
 * Registers the control printers and checks the resulting list: its order, the control and printer
 * class named in each entry, and the base class the printers share. The list is global state, so
 * the test frees it both before and after its checks.
 */
#include "grid/control_printers.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlPrinters, RegistryHoldsTheSeventeenEntriesInOrderUntilFreed) {
    // Starts from an empty registry, since entries left by an earlier registration would upset the
    // exact comparison below.
    KXFreeFormReportObjects();
    EXPECT_EQ(KXFormReportObjects(), nullptr);
    KXRegisterControlPrinters();
    const auto* registry = KXFormReportObjects();
    // The loops below dereference the pointer, so a null has to end the test here.
    ASSERT_NE(registry, nullptr);
    std::vector<std::string> entries;
    for (const TKXAddInFormReportObjectInfo& info : *registry)
        entries.push_back(info.ControlClass + "=" + info.PrinterClass->Name);
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "TCheckBox=TKXPrintCheckBox", "TShape=TKXPrintShape", "TDBImage=TKXPrintImage",
                           "TImage=TKXPrintImage", "TListBox=TKXPrintControl", "TMemo=TKXPrintControl",
                           "TLabel=TKXPrintControl", "TDBLookupComboBox=TKXPrintEdit",
                           "TComboBox=TKXPrintEdit", "TEdit=TKXPrintEdit", "TRichEdit=TKXPrintRichEdit",
                           "TDateTimePicker=TKXPrintDateTimePicker", "TListView=TKXPrintListView",
                           "TChart=TKXFormPrintChart", "TDBChart=TKXFormPrintDBChart",
                           "TStringGrid=TKXFormPrintStringGrid", "TDBGrid=TKXFormPrintDBGrid"}));
    for (const TKXAddInFormReportObjectInfo& info : *registry)
        EXPECT_TRUE(info.PrinterClass->InheritsFrom(TKXFormReportObject::StaticClassInfo()));
    KXFreeFormReportObjects();
    EXPECT_EQ(KXFormReportObjects(), nullptr);
}

} // namespace
