#pragma once
// A dataset's filter text in the form the ADO datasets read it: comparisons of a field with a
// literal ("Name = 'Smith'", "Amount >= 100", "City LIKE 'Bei*'", "Note IS NULL"), joined by
// AND and OR, negated by NOT and grouped by parentheses. Texts compare ignoring case; a
// number compares with a number as a number. The filter works on the rows a dataset already
// holds, so no text of it ever reaches a database.
#include "platform/rtl/variant.h"

#include <functional>
#include <memory>
#include <string_view>

class TFilterExpression {
  public:
    // Raises EDatabaseError naming the place of a text it cannot read.
    explicit TFilterExpression(std::string_view text);
    ~TFilterExpression();
    TFilterExpression(TFilterExpression&&) noexcept;

    // `field` answers a row's value of the named field (raising for an unknown name).
    bool Matches(const std::function<Variant(std::string_view field)>& field) const;

    struct Node;

  private:
    std::unique_ptr<Node> FRoot;
};
