/*
 * Calls the registration function of each add-in object family in turn, so one call makes them all
 * available, the chart view ahead of the database chart view.
 */
#include "addins/addins.h"

#include "addins/barcode/barcode_view.h"
#include "addins/chart/chart_view.h"
#include "addins/chart/dbchart_view.h"
#include "addins/checkbox/checkbox_view.h"
#include "addins/dialogctls/dialog_controls.h"
#include "addins/ole/ole_view.h"
#include "addins/richtext/rich_view.h"

void KXRegisterAddIns() {
    KXRegisterOLEView();
    KXRegisterBarCodeView();
    KXRegisterCheckBoxView();
    KXRegisterRichView();
    KXRegisterDialogControls();
    KXRegisterChartView();
    KXRegisterDBChartView();
}
