/*
 * Works out how many poster columns a grid or a whole window gets, from fixed card, gap and margin
 * sizes.
 */
#include "catalog_grid.h"

#include <algorithm>
#include <cmath>

namespace cataloggrid {

Metrics metrics(bool compact)
{
    if (compact)
        return {170, 288, 280, 14, 12, 16};
    return {210, 332, 320, 20, 18, 28};
}

} // namespace cataloggrid

int catalogGridColumns(double gridWidth, bool compact)
{
    const cataloggrid::Metrics m = cataloggrid::metrics(compact);
    if (!(gridWidth > 0) || !std::isfinite(gridWidth))
        return 1;
    return std::max(1, int(std::ceil(gridWidth / (m.maxCardWidth + m.columnGap))));
}

int catalogGridColumnsInWindow(double windowWidth, bool compact)
{
    // A wide window of 1280 leaves 980 beside the side bar and 924 inside the margins; 924 / 228
    // rounds up to 5.
    const double content = compact ? windowWidth : windowWidth - cataloggrid::kSideBarWidth;
    return catalogGridColumns(content - 2 * cataloggrid::metrics(compact).margin, compact);
}
