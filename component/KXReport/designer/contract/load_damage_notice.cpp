/*
 * Builds the two message boxes about a damaged layout from numbered text resources in code page
 * 936, converted to Unicode for display. The notice uses up the report's LoadDamaged flag, while
 * the question depends only on the name it is given.
 */
#include "designer/contract/load_damage_notice.h"

#include "core/base/resource_manager.h"
#include "core/pages/page.h"
#include "core/report/page_list.h"
#include "core/report/report.h"
#include "output/controls/dialog_support.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"

#include <QMessageBox>

#include <utility>

namespace {

constexpr int DamageFoundText = 47660;    // "报表载入时发现损坏的内容，已尽量保留，请检查后再保存："
constexpr int WarningCaptionText = 47437;
constexpr int KeptText = 47764;           // "已读出 %d 页、%d 个对象。"
constexpr int ReplaceDamagedText = 47765; // "报表“%s”载入时已损坏。…仍要保存吗？"
constexpr int ConfirmCaptionText = 47006;

} // namespace

bool KXShowLoadDamageNotice(QWidget* parent, TKXReport& report) {
    // Reads and clears the flag in one step, before the box opens, so a second call shows nothing
    // until something sets the flag again.
    if (!std::exchange(report.LoadDamaged, false)) return false;
    int objects = 0;
    for (int i = 0; i < report.Pages().Count(); ++i)
        objects += report.Pages().Pages(i)->Count();
    const AnsiString kept = Format(KXLoadText(KeptText), {report.Pages().Count(), objects});
    // The notes separate their lines with carriage returns, which become line feeds for the box.
    const QString repairs = cp936::ToUnicode(report.LoadNotes + kept).replace('\r', '\n');
    KXMessageBox(parent, KXText(DamageFoundText) + "\n" + repairs, KXText(WarningCaptionText),
                 QMessageBox::Warning, QMessageBox::Ok);
    return true;
}

bool KXConfirmReplaceDamaged(QWidget* parent, const AnsiString& name) {
    const QString question = cp936::ToUnicode(Format(KXLoadText(ReplaceDamagedText), {name}));
    // An answer other than Yes counts as a refusal.
    return KXMessageBox(parent, question, KXText(ConfirmCaptionText), QMessageBox::Warning,
                        QMessageBox::Yes | QMessageBox::No) == mrYes;
}
