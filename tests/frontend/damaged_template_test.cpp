// A template whose header is damaged, taken with 文件 > 新建 in the band designer opened from the
// host: the layout opens with what could be read, and the designer says what was repaired, as
// it does for every other kind of layout read with damage.
#include "host_fixture.h"

#include "core/objects/memo_view.h"
#include "core/pages/page.h"
#include "core/report/report.h"
#include "designer/band/designer_component.h"
#include "designer/band/designer_window.h"
#include "designer/contract/designer_form.h"
#include "designer/editors/new_report_dialog.h"

#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/string_list.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kxtest;

namespace {

class DamagedTemplateTest : public BandDesignerHostFixture {};

// Picks the template `name` in the new-report dialog with the mouse and presses OK.
TModalAnswer ChooseTemplate(const char* name) {
    return [name](QDialog& dialog) {
        auto& templates = dynamic_cast<TKXTemplForm&>(dialog);
        const QList<QListWidgetItem*> found = templates.TemplateList->findItems(name, Qt::MatchExactly);
        if (found.isEmpty()) {
            ADD_FAILURE() << "no template " << name;
            return mrCancel;
        }
        QListWidget* list = templates.TemplateList;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
        QTest::mouseClick(templates.Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        return templates.result();
    };
}

// The page-data position of the template's header set at the file's end and far past it: the
// designer takes the template with its object and shows the repair notice naming the position.
TEST_F(DamagedTemplateTest, ATemplateWithADamagedHeaderOpensWithTheNotice) {
    QTemporaryDir folder;
    const QString good = folder.filePath("good.kxt");
    {
        TKXReport report;
        TKXReportPage* page = report.Pages().AddReportPage();
        page->SetName("Page1");
        auto* memo = new TKXMemoView;
        memo->SetParentPage(page);
        memo->SetName("FromTemplate");
        memo->SetspBounds(10, 10, 100, 20);
        TStringList description;
        description.Add("described");
        report.SaveTemplate(cp936::FromUnicode(good), description, nullptr);
    }
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The position follows the description lines.
    const qsizetype field = bytes.indexOf("described\r\n") + 11;
    ASSERT_GT(field, 11);
    struct Case {
        const char* name;
        uint32_t position;
    };
    const Case cases[] = {{"at-end", uint32_t(bytes.size())}, {"past-end", 0x7F000200u}};
    for (const Case& c : cases) {
        QByteArray damaged = bytes;
        for (int i = 0; i < 4; ++i)
            damaged[field + i] = char(c.position >> (8 * i) & 0xFF);
        QFile out(folder.filePath(QString(c.name) + ".kxt"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damaged);
    }
    FHost->AddLayout("books", 1, "list", KX_ANSI("标准式"), std::string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString notice;
        bool taken = false;
        DesignInBandDesigner(*FHost, "books", [&](TKXDesignerForm& form) {
            KXDesignerComponent->TemplateDir = cp936::FromUnicode(folder.path());
            PushModalAnswer(ChooseTemplate(c.name));
            PushModalAnswer([&](QDialog& dialog) {
                if (auto* box = qobject_cast<QMessageBox*>(&dialog)) notice = box->text();
                return mrOk;
            });
            form.MenuItem("padFileNew")->trigger();
            EXPECT_EQ(PendingModalAnswers(), 0);
            ClearModalAnswers();
            taken = form.Report->FindObject("FromTemplate") != nullptr;
            form.SetModified(false);
        });
        EXPECT_TRUE(FErrors.empty()) << FErrors.front();
        EXPECT_TRUE(taken);
        const QString hex = QString("%1").arg(c.position, 8, 16, QChar('0')).toUpper();
        EXPECT_TRUE(notice.startsWith(QString::fromUtf8("报表载入时发现损坏的内容"))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QString::fromUtf8("文件头中的页面数据位置（%1）已损坏").arg(hex)))
            << notice.toStdString();
    }
}

} // namespace
