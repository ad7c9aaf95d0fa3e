/*
 * Both checks compare the page count with KXMaxLayoutPages, one before pages are added and one
 * before saving. The first reports with a message box, the second with an exception.
 */
#include "designer/contract/page_limit.h"

#include "core/base/resource_manager.h"
#include "core/report/page_limit.h"
#include "core/report/page_list.h"
#include "output/controls/dialog_support.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"

#include <QMessageBox>

namespace {

constexpr int ErrorCaptionText = 47206;
constexpr int NoRoomForPageText = 47914; // "一个报表最多能容纳 %d 页，不能再添加新页。"

} // namespace

bool KXRoomForPages(QWidget* parent, const TKXPages& pages, int added) {
    // The limit itself is allowed: one page below it, adding 1 passes and adding 2 is refused.
    if (pages.Count() + added <= KXMaxLayoutPages) return true;
    KXMessageBox(parent, cp936::ToUnicode(Format(KXLoadText(NoRoomForPageText), {KXMaxLayoutPages})),
                 KXText(ErrorCaptionText), QMessageBox::Warning, QMessageBox::Ok);
    return false;
}

void KXCheckPagesToSave(const TKXPages& pages) {
    if (pages.Count() > KXMaxLayoutPages) throw EKXTooManyPages(KXTooManyPagesText(pages));
}
