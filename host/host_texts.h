/*
 * Holds the host's user-visible strings as compile-time UTF-8 arrays. Callers fill the numbered
 * markers with QString::arg, so a text and its call must agree on how many there are. Texts
 * starting with "kxhost：" go to the terminal through fputs, which adds no line end, so each
 * carries its own.
 */
#pragma once
// Everything the demo host says to its user, in one place: window and button captions, its own
// error messages and the command line's help. UTF-8; widgets take them through
// QString::fromUtf8, the engine's texts through KX_ANSI.

namespace hosttext {

inline constexpr char WindowTitle[] = "图书馆管理系统 — KXReport 演示";
inline constexpr char PrintFormat[] = "打印格式…";
inline constexpr char PrintByName[] = "按名称打印“%1”";
inline constexpr char PreviewOnly[] = "仅预览";
inline constexpr char GridPrint[] = "网格打印…";
inline constexpr char DirectGridPreview[] = "无网格格式时直接预览";

inline constexpr char NoDatabaseFile[] = "无法在数据文件夹中建立数据库 %1：%2";
inline constexpr char NoDataFolder[] = "无法建立数据文件夹 %1：%2";
// KXDLLExports::Load appends a line break, Detail and the dlerror text.
inline constexpr char LibraryNotLoaded[] = "无法载入打印程序库 %1，请检查 --library 给出的文件。";
// The names listed must match the three that Load looks up; one missing symbol is enough to raise
// this.
inline constexpr char LibraryLacksExports[] = "打印程序库 %1 中缺少打印函数（PrintForReturn、AutoPrintByName、PrintForGrid），请换用与本程序配套的版本。";
inline constexpr char DamagedDatabase[] = "%1文件 %2 已损坏，无法打开。请用该文件的备份副本替换它，或者用 --data 指定另一个文件夹启动，在那里建立新的数据库。损坏的文件没有被改动。";
inline constexpr char SystemDatabase[] = "系统数据库";
inline constexpr char BusinessDatabase[] = "业务数据库";
inline constexpr char Detail[] = "详细信息：";

// Both markers are filled by one arg call, so a "%1" inside the path is not replaced in turn.
inline constexpr char DesignPassword[] = "kxhost：设计密码是 %1（只显示这一次；保存的只是它的摘要，即 %2 中 [PrintFormat] 一节的 DesignPassword）\n";
inline constexpr char Saved[] = "kxhost：已保存 %1\n";
inline constexpr char NotSaved[] = "kxhost：无法保存 %1\n";

inline constexpr char HelpDescription[] = "图书馆管理系统的演示程序：通过 libKXDLL.so 预览、打印、导出和设计报表格式。";
inline constexpr char HelpHelp[] = "显示本帮助并退出。";
inline constexpr char HelpData[] = "数据库文件和 kxhost.ini 所在的文件夹。";
inline constexpr char HelpLibrary[] = "要载入的打印程序库。";
inline constexpr char HelpScreenshot[] = "把主窗口保存为 PNG 图片后退出。";
inline constexpr char HelpScreenshots[] = "把主窗口、“图书”页的打印格式对话框、网格打印对话框和各个预览保存为文件夹中的 PNG 图片后退出。";
inline constexpr char HelpPrintSamples[] = "把每一页的示例报表格式用内置的 PDF 打印机打印为 <文件夹>/<页名>.pdf 后退出。";
// OptionsError joins several names with ”、“, so the quotes here close the outer ends: foo and bar
// give “foo”、“bar”.
inline constexpr char UnknownOptions[] = "kxhost：不认识的选项“%1”。用 kxhost --help 查看可用的选项。\n";
// A line ending in --data gives "选项 --data 后面缺少它的值（文件夹）".
inline constexpr char MissingValue[] = "kxhost：选项 %1 后面缺少它的值（%2）。用 kxhost --help 查看可用的选项。\n";
inline constexpr char StrayArguments[] = "kxhost：不认识的参数“%1”：kxhost 只接受选项。用 kxhost --help 查看可用的选项。\n";
inline constexpr char BadOptions[] = "kxhost：无法使用这些选项（%1）。用 kxhost --help 查看可用的选项。\n";
inline constexpr char NoWindowSystem[] = "kxhost：需要一个显示器来显示窗口，但没有设置 DISPLAY 或 WAYLAND_DISPLAY。请在桌面上启动 kxhost；没有显示器时，可以在 Xvfb 中运行它（xvfb-run），或者设置 QT_QPA_PLATFORM=offscreen 运行 --print-samples。\n";
// %1 takes NamedPlatform if QT_QPA_PLATFORM is set, else NamedDisplay with WAYLAND_DISPLAY before
// DISPLAY.
inline constexpr char NoWindowsThere[] = "kxhost：需要一个显示器来显示窗口，但无法在%1上打开窗口。请检查 DISPLAY、WAYLAND_DISPLAY 和 QT_QPA_PLATFORM 的设置；没有显示器时，可以在 Xvfb 中运行它（xvfb-run），或者设置 QT_QPA_PLATFORM=offscreen 运行 --print-samples。\n";
inline constexpr char NamedDisplay[] = "显示器“%1”";
inline constexpr char NamedPlatform[] = "平台“%1”";
// Serves both as the value's name in the help and as %2 of MissingValue.
inline constexpr char ValueFolder[] = "文件夹";
inline constexpr char ValueFile[] = "文件";

} // namespace hosttext
