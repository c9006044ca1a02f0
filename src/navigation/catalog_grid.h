#pragma once

// The poster grids' column rule, shared by the grids that draw the columns and the remote that
// steps up and down by one row, so the two can never disagree.
namespace cataloggrid {

// The wide layout's side bar; the compact layout has a drawer instead.
inline constexpr double kSideBarWidth = 300;

// Wide and compact metrics of the movie and series grids (the series cards are shorter).
struct Metrics {
    double maxCardWidth;
    double movieCardHeight;
    double seriesCardHeight;
    double rowGap;
    double columnGap;
    double margin;
};

Metrics metrics(bool compact);

} // namespace cataloggrid

// Columns of a poster grid whose width (the content area less the two margins) is `gridWidth`:
// the width divided by one card's maximum width plus its gap, rounded up, at least 1.
int catalogGridColumns(double gridWidth, bool compact);

// The columns of the poster grids in a window of this width: the content area beside the side
// bar (all of the width on a compact window) less the grid's two margins.
int catalogGridColumnsInWindow(double windowWidth, bool compact);
