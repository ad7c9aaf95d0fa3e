// The add-in objects' right-click menus in the designer: the chart, the database chart, the rich
// text and the barcode keep the core's items; the OLE object shows none.
#include "addin_support.h"
#include "addins/barcode/barcode_view.h"
#include "addins/chart/chart_view.h"
#include "addins/chart/dbchart_view.h"
#include "addins/ole/ole_view.h"
#include "addins/richtext/rich_view.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include <memory>

TEST(AddInMenus, ObjectsKeepTheCoreItems) {
    struct Case {
        const char* Name;
        std::unique_ptr<TKXReportView> View;
        QStringList Items;
    };
    const QStringList shown{"", QString::fromUtf8("显示"), QString::fromUtf8("可打印")};
    const QStringList stretching{"", QString::fromUtf8("伸展"), QString::fromUtf8("伸展到最大高度"),
                                 QString::fromUtf8("显示"), QString::fromUtf8("可打印")};
    Case cases[] = {{"chart", std::make_unique<TKXChartView>(), shown},
                    {"database chart", std::make_unique<TKXDBChartView>(), shown},
                    {"rich text", std::make_unique<TKXRichView>(), stretching},
                    {"barcode", std::make_unique<TKXAsBarCodeView>(), shown},
                    {"OLE", std::make_unique<TKXOLEView>(), {}}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QMenu menu;
        c.View->DefinePopupMenu(menu);
        QStringList items;
        for (QAction* action : menu.actions())
            items << action->text();
        EXPECT_EQ(items, c.Items);
    }
}
