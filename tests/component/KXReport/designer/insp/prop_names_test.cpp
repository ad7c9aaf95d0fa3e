// The local property names shipped in the string table: every entry reads as a name and a local
// name, and every published property of the objects a report designer shows in the inspector,
// with their sub-properties, has one.
#include "core/objects/calc_memo_view.h"
#include "core/objects/memo_view.h"
#include "core/objects/picture_view.h"
#include "core/objects/shape_view.h"
#include "core/objects/subreport_view.h"
#include "core/pages/band_view.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "designer/insp/prop_grid.h"
#include "platform/rtl/typinfo.h"
#include "support/band_layouts.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// The names of the object's published properties and, `depth` levels down, of its sub-objects'.
void CollectNames(TObject& object, int depth, std::set<std::string>& names) {
    for (const TPropInfo* prop : GetPropList(object)) {
        names.insert(std::string(prop->Name));
        // Sub-objects are entered only while depth is above zero, which also ends the walk if
        // objects refer to one another. A class property that yields no object still has its own
        // name collected.
        if (depth > 0 && prop->PropType->Kind == tkClass)
            if (TObject* sub = GetObjectProp(object, *prop)) CollectNames(*sub, depth - 1, names);
    }
}

template <class View> View* Place(TKXReportPage& page) {
    auto* view = new View;
    view->SetParentPage(&page);
    return view;
}

TEST(LocalPropertyNames, EveryEntryHasALocalName) {
    KXPropInfoList().Load();
    // An empty table would let the loop below pass without checking a single entry.
    ASSERT_GT(KXPropInfoList().Count(), 0);
    for (int i = 0; i < KXPropInfoList().Count(); ++i) {
        const TKXPropInfo& info = KXPropInfoList().Item(i);
        EXPECT_FALSE(info.LocalName.empty()) << info.PropName;
    }
}

TEST(LocalPropertyNames, EveryPublishedPropertyOfTheReportObjectsIsNamed) {
    // The table is loaded here too, so this test does not depend on the other one having run
    // first.
    KXPropInfoList().Load();
    TKXReport report;
    report.Pages().AddReportPage();
    // The report was created just above and has been given one page, so index 0 is that page. The
    // cast is unchecked and relies on it being a TKXReportPage.
    auto& page = *static_cast<TKXReportPage*>(report.Pages().Pages(0));
    std::vector<TObject*> objects = {&report,
                                     &page,
                                     AddMemo(page, 0, 0, "text"),
                                     Place<TKXCalcMemoView>(page),
                                     Place<TKXPictureView>(page),
                                     Place<TKXShapeView>(page),
                                     Place<TKXSubReportView>(page)};
    // The explicit TObject* element type lets pointers to different band classes share one list.
    for (TObject* band : std::initializer_list<TObject*>{
             AddBand<TKXBandReportTitle>(page, "", 0), AddBand<TKXBandReportSummary>(page, "", 0),
             AddBand<TKXBandPageHeader>(page, "", 0), AddBand<TKXBandPageFooter>(page, "", 0),
             AddBand<TKXBandHeader>(page, "", 0), AddBand<TKXBandFooter>(page, "", 0),
             AddBand<TKXBandMasterData>(page, "", 0), AddBand<TKXBandDetailData>(page, "", 0),
             AddBand<TKXBandOverlay>(page, "", 0), AddBand<TKXBandColumnHeader>(page, "", 0),
             AddBand<TKXBandColumnFooter>(page, "", 0), AddBand<TKXBandGroupHeader>(page, "", 0),
             AddBand<TKXBandGroupFooter>(page, "", 0), AddBand<TKXBandCrossHeader>(page, "", 0),
             AddBand<TKXBandCrossData>(page, "", 0), AddBand<TKXBandCrossFooter>(page, "", 0),
             AddBand<TKXBandChild>(page, "", 0)})
        objects.push_back(band);
    // The set keeps a name shared by many objects once, so it is looked up and reported once, in
    // alphabetical order.
    std::set<std::string> names;
    // Depth 2 takes the object's own properties, those of its sub-objects, and those one level
    // further down.
    for (TObject* object : objects)
        CollectNames(*object, 2, names);
    // This guards against a walk that found too little: KeepTogether stands for the bands, while
    // Charset shows that the recursion reached the fonts inside objects.
    ASSERT_TRUE(names.count("KeepTogether") && names.count("Charset")) << "bands' and fonts' properties seen";
    std::string unnamed;
    for (const std::string& name : names)
        if (!KXPropInfoList().Find(name)) unnamed += name + " ";
    // Missing names are gathered before comparing, so one failure lists them all.
    EXPECT_EQ(unnamed, "");
}

} // namespace
