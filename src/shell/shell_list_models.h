#pragma once

#include <QObject>

#include "record_list_models.h"

class VorniNativeShellState;

// The shell's lists for the views. After every state update each model is given its list again;
// the derived lists return their previous result when nothing they depend on changed, and the
// models then tell the views nothing.
class ShellListModels : public QObject {
    Q_OBJECT
public:
    explicit ShellListModels(VorniNativeShellState *shell);

    void refresh();

    ProfileListModel profiles;
    RecordModel<XtreamCategory> liveCategories;
    RecordModel<XtreamCategory> movieCategories;
    RecordModel<XtreamCategory> seriesCategories;
    RecordModel<LiveChannel> filteredLive;
    MovieListModel filteredMovies;
    RecordModel<SeriesShow> filteredSeries;
    RecordModel<LiveChannel> epgChannels;
    MovieListModel favoriteMovies;
    MovieListModel watchLaterMovies;
    MovieListModel recentlyAddedMovies;
    RecordModel<SeriesEpisode> episodes;

private:
    VorniNativeShellState *m_shell;
    // What chose the grids' lists at the last refresh: a new category or sort brings a list
    // that keeps little of the one in view, told as a reset.
    QString m_movieChoice;
    QString m_seriesChoice;
};
