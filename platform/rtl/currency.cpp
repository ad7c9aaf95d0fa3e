#include "platform/rtl/currency.h"

#include "platform/rtl/exceptions.h"

#include <cfenv>
#include <cmath>

Currency Currency::FromDouble(double amount)
{
    // The scaled value is formed in extended precision so that 0.00005-style ties are seen as
    // the decimal value they were written as, then rounded to nearest even.
    long double scaled = static_cast<long double>(amount) * 10000.0L;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18L)
        throw EOverflow("Floating point overflow");
    return Currency{static_cast<int64_t>(std::nearbyintl(scaled))};
}
