/*
 * Turns UTF-8 message texts into the library's AnsiString, filling in arguments where given.
 * KXSystemErrorText picks a sentence for an errno value and falls back on KXRtlText for the
 * others, while KXCleanDetail works on text that is already an AnsiString.
 */
#include "platform/rtl/rtl_texts.h"

#include "platform/rtl/codepage.h"

#include <cerrno>
#include <cstring>
#include <system_error>

AnsiString KXRtlText(const char* utf8, std::initializer_list<TVarRec> args) {
    const AnsiString text = KX_ANSI(utf8);
    // Without arguments the text skips Format, so a percent sign in it stays as written.
    return args.size() == 0 ? text : Format(text, args);
}

AnsiString KXSystemErrorText(int error) {
    // Stays null for an error with no case below, which selects the numbered fallback.
    const char* said = nullptr;
    switch (error) {
    case ENOENT:
        said = "文件或文件夹不存在。";
        break;
    case ENOTDIR:
        said = "路径中有一部分不是文件夹。";
        break;
    case EISDIR:
        said = "这是一个文件夹，不是文件。";
        break;
    case EACCES:
    case EPERM:
        said = "没有访问权限，请检查文件和文件夹的权限。";
        break;
    case EROFS:
        said = "文件所在的位置是只读的，请另选一个可以写入的文件夹。";
        break;
    case ENOSPC:
    case EDQUOT:
        said = "磁盘空间不足，请腾出空间后再试。";
        break;
    case EFBIG:
        said = "文件太大，超出了允许的大小。";
        break;
    case EEXIST:
        said = "文件已经存在。";
        break;
    case ENAMETOOLONG:
        said = "文件名太长。";
        break;
    case EMFILE:
    case ENFILE:
        said = "同时打开的文件太多，请关闭一些文件后再试。";
        break;
    case EBUSY:
    case ETXTBSY:
        said = "文件正被其他程序使用。";
        break;
    case EIO:
        said = "磁盘读写出错。";
        break;
    case ENOMEM:
        said = "内存不足。";
        break;
    case EINVAL:
        said = "文件名或参数无效。";
        break;
    default:
        break;
    }
    if (said) return KX_ANSI(said);
    return KXRtlText("操作系统报告错误 %d（%s）。", {error, AnsiString(std::generic_category().message(error))});
}

AnsiString KXCleanDetail(const AnsiString& text) {
    AnsiString clean = text;
    // The cast matters where char is signed: bytes from 0x80 up, as in Chinese text, would be
    // negative and be blanked.
    for (char& c : clean)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    const size_t first = clean.find_first_not_of(' ');
    if (first == AnsiString::npos) return {};
    // For two blanks, "ab" and a blank, first is 2 and last is 3, so 2 characters are kept.
    return clean.substr(first, clean.find_last_not_of(' ') - first + 1);
}
