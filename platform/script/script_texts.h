#pragma once
// The interpreter's words for its user: compile and run errors as the band designer's script
// tab, the report's build errors and the expression builder show them. Written once, here, in
// simplified Chinese as UTF-8, like the rest of the platform's texts (platform/rtl/rtl_texts.h),
// and turned into code page 936 through KXRtlText. Names the user wrote stand between “ ” as
// they were written. The designer's script scanner uses the same texts, so that both report a
// fault in the same words.
#include "platform/rtl/rtl_texts.h"

namespace scripttext {

// The frame of every compile error: unit, 1-based line, what is wrong.
inline constexpr char CompileError[] = "单元“%s”第 %d 行有错误：%s";
// "<what> expected but <token> found"; the token is quoted, the end of the text has a name.
inline constexpr char Expected[] = "缺少%s，遇到的是%s";
inline constexpr char FoundToken[] = "“%s”";
inline constexpr char EndOfFile[] = "文件结尾";
// What a rule expected, where that is not a token of its own spelling.
inline constexpr char WhatIdentifier[] = "标识符";
inline constexpr char WhatExpression[] = "表达式";
inline constexpr char WhatStatement[] = "语句";
inline constexpr char WhatInteger[] = "整数";

// Compile errors
inline constexpr char UnterminatedString[] = "字符串缺少结束的引号";
// An unclosed comment: the start of it (its first line, cut short) and the closer it misses.
inline constexpr char UnclosedComment[] = "注释没有结束：从“%s”开始，找不到结束的“%s”";
inline constexpr char IntegerTooLarge[] = "整数常量太大";
inline constexpr char Redeclared[] = "标识符重复声明：“%s”";
inline constexpr char Unsatisfied[] = "例程“%s”只有前置声明或外部声明，没有实现";
inline constexpr char ArrayDimension[] = "数组的维数无效（最多 32 维）";
inline constexpr char ArrayRange[] = "数组的下标范围无效";
inline constexpr char BreakOutsideLoop[] = "“break”和“continue”只能用在循环中";
inline constexpr char NotFullyDefined[] = "类型“%s”还没有完整定义";
inline constexpr char NotAScriptClass[] = "类“%s”既不是脚本中定义的类，也不是 TObject";

// Names and members
inline constexpr char UnknownIdentifier[] = "未声明的标识符：“%s”";
inline constexpr char UnknownMember[] = "未知的成员：“%s”";
inline constexpr char NoDefaultProperty[] = "类 %s 没有默认的下标属性";

// Calls and arguments
inline constexpr char NotEnoughParams[] = "参数太少";
inline constexpr char TooManyParams[] = "参数太多";
inline constexpr char VariableRequired[] = "这里需要变量";
inline constexpr char ExternalRoutine[] = "不支持外部例程（external）";
inline constexpr char StackOverflow[] = "堆栈溢出：调用或嵌套的层次太深";

// Types and values
inline constexpr char SetLengthTarget[] = "类型不匹配：SetLength 只能用于动态数组或字符串";
inline constexpr char ExitValue[] = "类型不匹配：只有函数中的 Exit 才能带返回值";
inline constexpr char WithTarget[] = "类型不匹配：with 语句需要对象或记录";
inline constexpr char RaiseTarget[] = "类型不匹配：raise 需要异常对象";
inline constexpr char RangeNotValue[] = "类型不匹配：范围不是一个值";
inline constexpr char SetOperator[] = "类型不匹配：集合不能进行这种运算";
inline constexpr char ObjectCompare[] = "类型不匹配：对象只能比较是否相等";
inline constexpr char StructCompare[] = "类型不匹配：记录和数组不能比较";
inline constexpr char ArrayRequired[] = "类型不匹配：这里需要数组";
inline constexpr char ArrayConstant[] = "类型不匹配：只有数组常量才能用括号列出各项";
inline constexpr char NotARoutine[] = "类型不匹配：“%s”不是例程";
inline constexpr char IsAClass[] = "类型不匹配：“%s”是类，不是值";
inline constexpr char InheritedOutside[] = "类型不匹配：inherited 只能用在方法中";
inline constexpr char InvalidTypecast[] = "类型转换无效";

// Objects, assignments, indexes
inline constexpr char NilObject[] = "对象引用为空（nil）";
inline constexpr char FreedObject[] = "对象已经释放";
inline constexpr char AssignConstant[] = "不能给常量赋值";
inline constexpr char AssignReadOnly[] = "不能给只读属性赋值";
inline constexpr char IndexOutOfRange[] = "下标越界";

// Running
inline constexpr char Internal[] = "脚本解释器内部错误";
inline constexpr char ReRaiseOutside[] = "只能在异常处理部分重新引发异常";
inline constexpr char Cancelled[] = "用户取消了脚本的运行";

} // namespace scripttext
