#pragma once
// What the report master's tests share: the column tree written as text, columns added to a
// tree, and a tab chosen by a click on the master dialog's tab bar.
#include "grid/master/report_master.h"
#include "platform/rtl/codepage.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <string>

// Titles with their nesting, "A(A1,A2) B".
inline std::string Shape(const TKXTreeNode& node) {
    std::string text = cp936::ToUtf8(node.Info().Title);
    if (node.Count() == 0) return text;
    text += "(";
    for (int i = 0; i < node.Count(); ++i)
        text += (i ? "," : "") + Shape(*node.Items(i));
    return text + ")";
}

inline std::string Shape(const TKXTree& tree) {
    std::string text;
    for (int i = 0; i < tree.Count(); ++i)
        text += (i ? " " : "") + Shape(*tree.Items(i));
    return text;
}

inline TKXTreeNode* AddColumn(TKXTree& tree, TKXTreeNode* parent, const char* title, const char* field = "",
                              int width = 0) {
    TKXTreeNode* node = tree.Add(parent);
    node->Info().Title = cp936::FromUtf8(title);
    node->Info().DataField = field;
    node->Info().Width = width;
    return node;
}

inline void ClickTab(QTabWidget* tabs, int index) {
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}
