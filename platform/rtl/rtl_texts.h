#pragma once
// The platform layer's own words for its user: every message the class library raises or shows
// (stream, file, conversion, database, settings, picture and script errors, the few captions of
// its dialogs) is written here once, in simplified Chinese, as UTF-8. The engine's numbered UI
// texts live above this layer, so the platform keeps its few texts in this one place. Texts
// with "%s"/"%d" go through Format (platform/rtl/number_format.h).
#include "platform/rtl/ansi_string.h"
#include "platform/rtl/number_format.h"

#include <initializer_list>

namespace rtltext {

// Streams and files
inline constexpr char StreamRead[] = "读取数据时出错：数据不完整或已损坏。";
inline constexpr char StreamWrite[] = "写入数据时出错：磁盘可能已满或不能写入。";
inline constexpr char StreamNoResize[] = "数据流 %s 不能改变大小。";
inline constexpr char OutOfMemory[] = "内存不足。";
inline constexpr char StreamOutOfMemory[] = "内存不足，无法扩大内存数据流。";
inline constexpr char StreamBadSize[] = "数据流的大小无效。";
inline constexpr char FileCreate[] = "无法创建文件“%s”：%s";
inline constexpr char FileOpen[] = "无法打开文件“%s”：%s";
inline constexpr char SystemError[] = "系统错误（代码 %d）：%s";
inline constexpr char ResourceMissing[] = "找不到资源 %s。";
inline constexpr char ResourceReadOnly[] = "资源数据流是只读的，不能写入。";
// Lists, classes and components
inline constexpr char ListIndex[] = "列表索引越界（%d）。";
inline constexpr char ListDuplicate[] = "字符串列表不允许重复的项。";
inline constexpr char ListSorted[] = "已排序的列表不能进行此操作。";
inline constexpr char AssignNil[] = "不能把空值赋给 %s。";
inline constexpr char AssignClass[] = "不能把 %s 赋给 %s。";
inline constexpr char ClassExists[] = "名为 %s 的类已经存在。";
inline constexpr char ClassMissing[] = "找不到类 %s。";
inline constexpr char ComponentBadName[] = "“%s”不是有效的组件名称。";
inline constexpr char ComponentExists[] = "名为 %s 的组件已经存在。";
inline constexpr char InvalidCast[] = "对象类型转换无效。";
inline constexpr char ThreadRunning[] = "线程正在运行或已挂起，不能再次启动。";
inline constexpr char Aborted[] = "操作已取消。";
inline constexpr char UnknownError[] = "发生了未知的错误。";
// Conversions and arithmetic
inline constexpr char NotFloat[] = "“%s”不是有效的数字。";
inline constexpr char NotInteger[] = "“%s”不是有效的整数。";
inline constexpr char NotDate[] = "“%s”不是有效的日期。";
inline constexpr char NotTime[] = "“%s”不是有效的时间。";
inline constexpr char NotDateTime[] = "“%s”不是有效的日期和时间。";
inline constexpr char BadDate[] = "日期的年、月或日超出范围。";
inline constexpr char BadTime[] = "时间的时、分、秒或毫秒超出范围。";
inline constexpr char FormatInvalid[] = "格式“%s”无效或与参数不符。";
inline constexpr char FormatNoArgument[] = "格式“%s”缺少参数。";
inline constexpr char VariantConvert[] = "无法把 %s 类型的值转换为 %s 类型。";
inline constexpr char VariantOverflow[] = "数值超出范围：%s 类型的值无法转换为 %s 类型。";
inline constexpr char VariantBadConversion[] = "值的类型不能进行这种转换。";
inline constexpr char VariantBadOperation[] = "这两种类型的值不能进行这种运算。";
inline constexpr char VariantBadType[] = "值的类型无效。";
inline constexpr char VariantNotArray[] = "值不是数组。";
inline constexpr char VariantArrayBounds[] = "数组下标越界。";
inline constexpr char FloatZeroDivide[] = "浮点数除以零。";
inline constexpr char FloatInvalidOp[] = "无效的浮点运算。";
inline constexpr char DivByZero[] = "除数为零。";
inline constexpr char FloatOverflow[] = "数值超出范围（浮点数溢出）。";
inline constexpr char RangeCheck[] = "数值超出范围。";
// Published properties
inline constexpr char PropertyBadType[] = "属性类型无效：%s";
inline constexpr char PropertyMissing[] = "属性 %s 不存在。";
inline constexpr char PropertyReadOnly[] = "属性是只读的。";
inline constexpr char PropertyBadElement[] = "属性元素无效：%s";
inline constexpr char PropertyBadValue[] = "属性值无效。";
// Settings
inline constexpr char SettingWrite[] = "无法保存设置项“%s”。";
inline constexpr char SettingsFileWrite[] = "无法写入设置文件“%s”。";
// Pictures and drawing
inline constexpr char BitmapInvalid[] = "位图数据无效。";
inline constexpr char IconInvalid[] = "图标数据无效。";
inline constexpr char MetafileInvalid[] = "图元文件数据无效。";
inline constexpr char MetafileTooLarge[] = "图元文件太大，无法绘制。";
inline constexpr char JpegError[] = "JPEG 图片数据有误（错误 %d）。";
inline constexpr char PictureExtension[] = "不认识的图片文件扩展名（%s）。";
inline constexpr char PixelFormat[] = "像素格式无效。";
inline constexpr char OutOfResources[] = "系统资源不足。";
inline constexpr char CanvasNoDrawing[] = "画布不能绘图。";
inline constexpr char StorageNoFile[] = "找不到文件。";
inline constexpr char StorageNoPath[] = "找不到路径。";
inline constexpr char StorageDenied[] = "拒绝访问，请检查文件和文件夹的权限。";
inline constexpr char StorageWriteFault[] = "写入磁盘时出错。";
inline constexpr char StorageExists[] = "文件已经存在。";
inline constexpr char StorageBadName[] = "文件名无效。";
inline constexpr char StorageBadFlag[] = "打开方式无效。";
inline constexpr char StorageFull[] = "磁盘空间不足，无法完成操作。";
inline constexpr char StorageOther[] = "复合文件出错（代码 %s）。";
inline constexpr char CompoundStreamSize[] = "复合文件中的数据流大小无效。";
// Databases
inline constexpr char DbNoConnection[] = "没有指定数据库连接或连接字符串。";
inline constexpr char DbNoDriver[] = "找不到数据库驱动程序，可能没有正确安装。";
inline constexpr char DbNoFile[] = "找不到数据库文件“%s”。";
inline constexpr char DbLinkFileOpen[] = "无法打开数据连接文件“%s”。";
inline constexpr char DbLinkFileEmpty[] = "数据连接文件“%s”中没有连接字符串。";
inline constexpr char DbParameterMissing[] = "找不到参数“%s”。";
inline constexpr char DbFieldMissing[] = "找不到字段“%s”。";
inline constexpr char DbFieldNotData[] = "字段“%s”不是数据字段。";
inline constexpr char DbFieldNameMissing[] = "缺少字段名。";
inline constexpr char DbFieldDuplicate[] = "字段名“%s”重复。";
inline constexpr char DbClosed[] = "数据集没有打开，不能进行此操作。";
inline constexpr char DbOpen[] = "数据集已打开，不能进行此操作。";
inline constexpr char DbEmpty[] = "数据集是空的，不能进行此操作。";
inline constexpr char DbReadOnly[] = "数据集是只读的，不能修改。";
inline constexpr char DbNoIdColumn[] = "数据集没有 id 列，不能修改。";
inline constexpr char DbNotEditing[] = "数据集不在编辑或插入状态。";
inline constexpr char DbCircularLink[] = "数据源不能循环关联。";
inline constexpr char DbRecordMissing[] = "找不到记录。";
inline constexpr char DbRowChanged[] = "找不到要更新的记录：读出之后它可能已被别人修改或删除。请刷新后再试。";
inline constexpr char DbBadSortOrder[] = "排序方式无效：%s";
inline constexpr char DbFilter[] = "过滤条件有误：%s（位置 %d）。";
inline constexpr char FilterUnterminated[] = "文字缺少结束的引号";
inline constexpr char FilterNoBracket[] = "缺少“]”";
inline constexpr char FilterBadCharacter[] = "不认识的字符";
inline constexpr char FilterExtraText[] = "多余的内容";
inline constexpr char FilterNoParenthesis[] = "缺少“)”";
inline constexpr char FilterNoField[] = "这里应为字段名";
inline constexpr char FilterNoNull[] = "这里应为 NULL";
inline constexpr char FilterNullEquality[] = "NULL 只能比较相等或不相等";
inline constexpr char FilterNoValue[] = "这里应为数值或文字";
inline constexpr char FilterNoOperator[] = "这里应为运算符";
inline constexpr char DbNoProvider[] = "缺少数据提供者或数据包。";
inline constexpr char DbNotDateTime[] = "“%s”不是有效的日期和时间。";
inline constexpr char DbFailed[] = "数据库操作失败：%s";
inline constexpr char DbFailedNamed[] = "数据库“%s”操作失败：%s";
inline constexpr char DbNotADatabase[] = "文件不是数据库，或者已经损坏。";
inline constexpr char DbCannotOpen[] = "无法打开数据库文件，请检查文件是否存在以及是否有访问权限。";
inline constexpr char DbReadOnlyFile[] = "数据库是只读的，不能写入。";
inline constexpr char DbCorrupt[] = "数据库文件已损坏。";
inline constexpr char DbFull[] = "磁盘已满，数据库无法写入。";
inline constexpr char DbBusy[] = "数据库正被其他程序使用，请稍后再试。";
inline constexpr char DbConstraint[] = "数据不符合数据库的约束条件。";
inline constexpr char DbPermission[] = "没有访问数据库的权限。";
inline constexpr char DbStatement[] = "SQL 语句有误，或所用的表、字段不存在。";
inline constexpr char DbConnection[] = "无法连接数据库，请检查连接设置。";
inline constexpr char DbOther[] = "数据库报告了错误。";
inline constexpr char DbFetchFailed[] = "数据集“%s”的数据没有读完：读出 %d 行之后，数据库报告了错误。";
inline constexpr char DbFetchFailedUnnamed[] = "数据集的数据没有读完：读出 %d 行之后，数据库报告了错误。";
inline constexpr char DbRemoteUnavailable[] = "本系统没有远程应用服务器，无法连接。请改用数据库连接。";
// Printing
inline constexpr char PrintNoOutputFile[] = "没有指定输出文件。";
inline constexpr char PrintRefused[] = "打印机不接受这份文档。";
inline constexpr char PrintIncomplete[] = "文件没有完整写入。";
// Spreadsheet re-save
inline constexpr char SheetNoProgram[] = "没有安装电子表格程序“%s”，文件“%s”保持导出时的格式。";
inline constexpr char SheetNoTemp[] = "无法建立临时文件夹，不能重新保存“%s”。";
inline constexpr char SheetFailed[] = "电子表格程序无法重新保存“%s”，文件保持导出时的格式。";
inline constexpr char SheetUnfinished[] = "电子表格程序没有按时完成。";
inline constexpr char SheetReplace[] = "重新保存的工作簿无法替换“%s”，文件保持导出时的格式。";
// Dialogs and boxes
inline constexpr char HintCaption[] = "提示";
inline constexpr char LoginCaption[] = "登录数据库";
inline constexpr char LoginDatabase[] = "数据库：";
inline constexpr char LoginUser[] = "用户名(&U)：";
inline constexpr char LoginPassword[] = "密码(&P)：";
inline constexpr char DetailLine[] = "详细信息：";

} // namespace rtltext

// A text above in code page 936, its "%s"/"%d" filled from `args`.
AnsiString KXRtlText(const char* utf8, std::initializer_list<TVarRec> args = {});
// What the operating system's error `error` (an errno value) means, in Chinese words that say
// what to do; the system's own text follows in parentheses for an error not listed here.
AnsiString KXSystemErrorText(int error);
// `text` with control characters (NUL bytes, line ends in a one-line detail ...) made blanks and
// the ends trimmed: for raw texts from below (drivers, zlib, files) shown as a detail.
AnsiString KXCleanDetail(const AnsiString& text);
