#pragma once
// A grid report of one page, 6 rows by 5 columns of memo cells with B2:C3 merged, open in the
// grid designer window (shown, not modal) and driven with the mouse and keys.
#include "core/engine/startup.h"
#include "core/export/report_designer.h"
#include "core/report/report_operations.h"
#include "designer/grid/grid_designer.h"
#include "grid/grid.h"
#include "grid/grid_report.h"
#include "output/preview/preview_form.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/streams.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

// The window on the report, shown (not modal) and active, as the current designer.
inline std::unique_ptr<TKXGridReportDesignerForm> ShowGridDesigner(TKXReport& report, QSize size) {
    auto form = std::make_unique<TKXGridReportDesignerForm>();
    form->Report = &report;
    KXCurrentDesigner = form.get();
    form->resize(size);
    form->show();
    QApplication::setActiveWindow(form.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
}

// Closes the window without its close question.
inline void CloseGridDesigner(std::unique_ptr<TKXGridReportDesignerForm>& form) {
    if (!form) return;
    form->SetModified(false);
    form.reset();
    KXCurrentDesigner = nullptr;
}

// The preview window that the report opens, while it lives; Qt's translations, which the
// library's start loads with it, stay out of this program's other tests.
struct PreviewWindowScope {
    PreviewWindowScope() {
        Previous = KXSetPreviewFunction([](TKXReport& report) {
            auto* form = new TKXPreviewForm();
            form->setAttribute(Qt::WA_DeleteOnClose);
            report.AdoptPreviewWindow(form);
            report.WorkingPreview = form->Preview();
            form->ShowReport(&report);
        });
    }
    ~PreviewWindowScope() { KXSetPreviewFunction(Previous); }
    TKXPreviewFunction Previous;
};

struct GridDesignerTest : ::testing::Test {
    static void SetUpTestSuite() { KXClassStartup(); }
    void SetUp() override {
        ClearModalAnswers();
        KXRegisterGridDesigner();
        Report = std::make_unique<TKXGridReport>();
        TKXGridEx& grid = Report->AddGridPage()->Grid();
        grid.SetColCount(6);
        grid.SetRowCount(7);
        grid.MergeCell(2, 2, 3, 3);
        Open();
    }
    void TearDown() override {
        Close();
        Report.reset();
        KXGridDesignerClass = nullptr;
        EXPECT_EQ(PendingModalAnswers(), 0);
        ClearModalAnswers();
    }
    void Open() { Form = ShowGridDesigner(*Report, QSize(1000, 700)); }
    void Close() { CloseGridDesigner(Form); }

    TKXGridEx& Grid() const { return *Form->Grid(); }
    QAction* Action(const char* name) const { return Form->Action(name); }
    void Click(int col, int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, mods, Grid().GetCellRect(col, row).center());
    }
    // Selects from one cell to another by a click and a shift-click.
    void Select(int col1, int row1, int col2, int row2) {
        Click(col1, row1);
        Click(col2, row2, Qt::ShiftModifier);
    }
    // Keys reach the window as a person's do: the window is made active again first (a dialog
    // that closed may have taken the activation with it).
    void Key(int key, Qt::KeyboardModifiers mods = {}) {
        QApplication::setActiveWindow(Form.get());
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &Grid();
        QTest::keyClick(target, Qt::Key(key), mods);
        QApplication::processEvents();
    }
    // The grid block as the grid page stores it.
    std::string Block() const {
        TMemoryStream stream;
        Grid().SaveToStream(stream);
        return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.Size()));
    }

    std::unique_ptr<TKXGridReport> Report;
    std::unique_ptr<TKXGridReportDesignerForm> Form;
};
