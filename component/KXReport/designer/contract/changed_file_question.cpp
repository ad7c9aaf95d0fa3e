/*
 * Compares the file with its stamp and, only when they differ, puts a Yes/No warning whose text is
 * built in code page 936 and converted for the box.
 */
#include "designer/contract/changed_file_question.h"

#include "core/base/file_names.h"
#include "core/base/resource_manager.h"
#include "output/controls/dialog_support.h"
#include "platform/forms/modal_dialogs.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/number_format.h"

#include <QMessageBox>

namespace {

constexpr int ConfirmCaptionText = 47006;

} // namespace

bool KXConfirmReplaceChangedFile(QWidget* parent, const TKXFileStamp& stamp, const AnsiString& fileName) {
    if (!stamp.ChangedSinceNoted(fileName)) return true;
    const AnsiString question =
        Format(KX_ANSI("文件“%s”在设计器读入或上次保存以后被其他程序改过了。\n"
                       "要用设计器中的报表替换它吗？选“否”保留其他程序写的文件，不保存。"),
               {fileName});
    // Any result other than mrYes counts as a refusal, so the caller must not save on false.
    return KXMessageBox(parent, cp936::ToUnicode(question), KXText(ConfirmCaptionText), QMessageBox::Warning,
                        QMessageBox::Yes | QMessageBox::No) == mrYes;
}
