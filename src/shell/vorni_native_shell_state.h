#pragma once

#include <QDateTime>
#include <QKeyEvent>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "app_section.h"
#include "catalog_cache.h"
#include "detached_task.h"
#include "download_task.h"
#include "media_player.h"
#include "standard_method_codec.h"
#include "text_controller.h"
#include "xtream_client.h"
#include "xtream_records.h"

// What a remote key means; the key table lives with the navigation rules.
enum class RemoteKey;

// The lists the views show; their properties are typed for the views, defined apart.
class RecordListModel;
class DownloadListModel;
Q_MOC_INCLUDE("record_list_models.h")
Q_MOC_INCLUDE("download_list_model.h")

// An id set that remembers insertion order.
class OrderedIdSet {
public:
    bool contains(qint64 id) const { return m_ids.contains(id); }
    bool insert(qint64 id);
    bool remove(qint64 id);
    void clear() { m_ids.clear(); }
    const QList<qint64> &values() const { return m_ids; }
    qsizetype size() const { return m_ids.size(); }
    bool isEmpty() const { return m_ids.isEmpty(); }

private:
    QList<qint64> m_ids;
};

// What the shell is given instead of reaching for globals, so tests can replace each piece.
struct ShellEnvironment {
    std::function<std::unique_ptr<MediaPlayer>()> playerFactory;
    XtreamClientEnvironment client;
    std::function<QDateTime()> clock;
    QString downloadFolder;
    // ---- Stores (shell folder) ----
    // The preferences (SQLite) and the keychain for the two values that hold passwords. A shell
    // made without them keeps everything in memory for the run.
    std::shared_ptr<class PreferenceStore> preferences;
    std::shared_ptr<class CredentialStore> credentials;
    // The preset table shipped next to the program; "" or a missing file: no presets.
    QString playlistPresetsPath;
    // A preset code (DEMO) to fill in and load as if typed in the settings, when no list is
    // saved; "" to start on the empty form.
    QString firstListCode;

    // ---- Downloads (downloads folder) ----
    // `downloadFolder` above: where movies are saved; "" for HOME/Downloads/DezavEZIV.
    // The program that opens a finished file with the user's default application, given the
    // path as its only argument; "" for the system's own.
    QString fileOpener;

    // ---- Playback (playback folder) ----

    // ---- Window (app and navigation folders) ----
    // The window's full-screen switch; the task fails (throws) when the window cannot switch.
    std::function<QCoro::Task<>(bool fullScreen)> setFullScreen;
    // Runs a callback once, after the next frame has been drawn.
    std::function<void(std::function<void()>)> afterNextFrame;
    // The window's logical size, or nothing while there is no window.
    std::function<std::optional<QSizeF>()> windowSize;
    // Whether keyboard focus is in an editable text (a field, or something inside one); false
    // when not given.
    std::function<bool()> editingText;
};

inline const QString kNativeStorageChannel = QStringLiteral("com.dezaveziv.native/storage");

// The one object that owns the whole application state. Views bind to its properties and call
// its methods; every change goes through update(), which emits changed() once.
class VorniNativeShellState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int section READ sectionIndex NOTIFY changed)
    Q_PROPERTY(int menuSection READ menuSectionIndex NOTIFY changed)
    Q_PROPERTY(bool menuMode READ menuMode NOTIFY changed)
    Q_PROPERTY(int tvContentIndex READ tvContentIndex NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(QString nowPlayingTitle READ nowPlayingTitle NOTIFY changed)
    Q_PROPERTY(double playbackRate READ playbackRate NOTIFY changed)
    Q_PROPERTY(bool loadingCatalog READ loadingCatalog NOTIFY changed)
    Q_PROPERTY(bool loadingSeries READ loadingSeries NOTIFY changed)
    Q_PROPERTY(bool loadingGuide READ loadingGuide NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool playerFocusMode READ playerFocusMode NOTIFY changed)
    Q_PROPERTY(QString liveCategoryId READ liveCategoryId NOTIFY changed)
    Q_PROPERTY(QString movieCategoryId READ movieCategoryId NOTIFY changed)
    Q_PROPERTY(QString seriesCategoryId READ seriesCategoryId NOTIFY changed)
    Q_PROPERTY(QString movieSort READ movieSort NOTIFY changed)
    Q_PROPERTY(QString seriesSort READ seriesSort NOTIFY changed)
    Q_PROPERTY(QString movieDescription READ movieDescription NOTIFY changed)
    Q_PROPERTY(QString seriesPlot READ seriesPlot NOTIFY changed)
    Q_PROPERTY(TextController *titleController READ titleController CONSTANT)
    Q_PROPERTY(TextController *serverController READ serverController CONSTANT)
    Q_PROPERTY(TextController *userController READ userController CONSTANT)
    Q_PROPERTY(TextController *passController READ passController CONSTANT)
    Q_PROPERTY(TextController *searchController READ searchController CONSTANT)
    Q_PROPERTY(FocusNode *shellFocusNode READ shellFocusNode CONSTANT)
    Q_PROPERTY(FocusNode *contentFocusScopeNode READ contentFocusScopeNode CONSTANT)
    Q_PROPERTY(FocusNode *settingsTitleFocusNode READ settingsTitleFocusNode CONSTANT)
    Q_PROPERTY(FocusNode *settingsServerFocusNode READ settingsServerFocusNode CONSTANT)
    Q_PROPERTY(FocusNode *settingsUserFocusNode READ settingsUserFocusNode CONSTANT)
    Q_PROPERTY(FocusNode *settingsPassFocusNode READ settingsPassFocusNode CONSTANT)

public:
    explicit VorniNativeShellState(ShellEnvironment environment, QObject *parent = nullptr);
    ~VorniNativeShellState() override;

    // Releases everything the shell created, in the fixed order; later waits see it unmounted.
    void dispose();
    bool mounted() const { return !m_disposed; }
    // Starts what the user asked for and nothing waits for. A failure its own code did not
    // catch is logged under `what` with the password masked and stays on the status line: a
    // refusal of the player as "Player error: ", anything else as an action that failed.
    void startUserAction(QCoro::Task<> task, const char *what);

    // A state update: run the change, then tell the views once.
    template <typename Change> void update(Change &&change)
    {
        change();
        emit changed();
    }

    // The adaptive-layout rules.
    Q_INVOKABLE static bool useCompactAdaptiveLayout(QSizeF size);
    Q_INVOKABLE static bool useCompactAdaptiveConstraints(double maxWidth, double maxHeight);

    QDateTime now() const;

    // Accessors (the views read these through the properties).
    MediaPlayer *player() const { return m_player.get(); }
    VideoOutputController *videoController() const { return m_videoController.get(); }
    TextController *titleController() const { return m_titleController.get(); }
    TextController *serverController() const { return m_serverController.get(); }
    TextController *userController() const { return m_userController.get(); }
    TextController *passController() const { return m_passController.get(); }
    TextController *searchController() const { return m_searchController.get(); }
    FocusNode *shellFocusNode() const { return m_shellFocusNode.get(); }
    FocusNode *contentFocusScopeNode() const { return m_contentFocusScopeNode.get(); }
    FocusNode *settingsTitleFocusNode() const { return m_settingsTitleFocusNode.get(); }
    FocusNode *settingsServerFocusNode() const { return m_settingsServerFocusNode.get(); }
    FocusNode *settingsUserFocusNode() const { return m_settingsUserFocusNode.get(); }
    FocusNode *settingsPassFocusNode() const { return m_settingsPassFocusNode.get(); }
    const QList<QMetaObject::Connection> &subscriptions() const { return m_subscriptions; }

    AppSection section() const { return m_section; }
    int sectionIndex() const { return int(m_section); }
    AppSection menuSection() const { return m_menuSection; }
    int menuSectionIndex() const { return int(m_menuSection); }
    bool menuMode() const { return m_menuMode; }
    int tvContentIndex() const { return m_tvContentIndex; }
    const std::optional<XtreamProfile> &activeProfile() const { return m_activeProfile; }
    const QList<XtreamProfile> &profiles() const { return m_profiles; }
    const std::optional<XtreamAccountInfo> &accountInfo() const { return m_accountInfo; }
    const QList<XtreamCategory> &liveCategories() const { return m_liveCategories; }
    const QList<XtreamCategory> &movieCategories() const { return m_movieCategories; }
    const QList<XtreamCategory> &seriesCategories() const { return m_seriesCategories; }
    const QList<LiveChannel> &liveChannels() const { return m_liveChannels; }
    const std::optional<LiveChannel> &selectedChannel() const { return m_selectedChannel; }
    const QList<EpgProgramme> &channelProgrammes() const { return m_channelProgrammes; }
    const QMap<qint64, QList<EpgProgramme>> &guideProgrammes() const { return m_guideProgrammes; }
    const QList<VodMovie> &movies() const { return m_movies; }
    const std::optional<VodMovie> &selectedMovie() const { return m_selectedMovie; }
    QString movieDescription() const { return m_movieDescription; }
    const QList<SeriesShow> &series() const { return m_series; }
    const std::optional<SeriesShow> &selectedSeries() const { return m_selectedSeries; }
    QString seriesPlot() const { return m_seriesPlot; }
    const QList<SeriesEpisode> &episodes() const { return m_episodes; }
    const OrderedIdSet &favoriteMovieIds() const { return m_favoriteMovieIds; }
    const OrderedIdSet &watchLaterMovieIds() const { return m_watchLaterMovieIds; }
    const QMap<qint64, DownloadTask> &downloads() const { return m_downloads; }
    QString liveCategoryId() const { return m_liveCategoryId; }
    QString movieCategoryId() const { return m_movieCategoryId; }
    QString seriesCategoryId() const { return m_seriesCategoryId; }
    QString movieSort() const { return m_movieSort; }
    QString seriesSort() const { return m_seriesSort; }
    QString status() const { return m_status; }
    QString searchQuery() const { return m_searchQuery; }
    QString nowPlayingTitle() const { return m_nowPlayingTitle; }
    // The address of the channel's logo or the movie's (the series') poster of what plays; ""
    // for none.
    QString nowPlayingArtwork() const { return m_nowPlayingArtwork; }
    double playbackRate() const { return m_playbackRate; }
    bool loadingCatalog() const { return m_loadingCatalog; }
    bool loadingSeries() const { return m_loadingSeries; }
    bool loadingGuide() const { return m_loadingGuide; }
    bool busy() const { return m_loadingCatalog || m_loadingGuide || m_loadingSeries; }
    bool playerFocusMode() const { return m_playerFocusMode; }

    // Reads the saved lists and loads the active one's catalogue.
    QCoro::Task<> restoreState();

    // ---- Profiles, catalogue and cache, marks, derived lists (shell folder) ----
    // Lists for the views: one object each for the life of the shell.
    Q_PROPERTY(RecordListModel *profilesModel READ profilesModel CONSTANT)
    Q_PROPERTY(RecordListModel *liveCategoriesModel READ liveCategoriesModel CONSTANT)
    Q_PROPERTY(RecordListModel *movieCategoriesModel READ movieCategoriesModel CONSTANT)
    Q_PROPERTY(RecordListModel *seriesCategoriesModel READ seriesCategoriesModel CONSTANT)
    Q_PROPERTY(RecordListModel *filteredLiveModel READ filteredLiveModel CONSTANT)
    Q_PROPERTY(RecordListModel *filteredMoviesModel READ filteredMoviesModel CONSTANT)
    Q_PROPERTY(RecordListModel *filteredSeriesModel READ filteredSeriesModel CONSTANT)
    Q_PROPERTY(RecordListModel *epgChannelsModel READ epgChannelsModel CONSTANT)
    Q_PROPERTY(RecordListModel *favoriteMoviesModel READ favoriteMoviesModel CONSTANT)
    Q_PROPERTY(RecordListModel *watchLaterMoviesModel READ watchLaterMoviesModel CONSTANT)
    // The first 175 movies of the catalogue, in its order.
    Q_PROPERTY(RecordListModel *recentlyAddedMoviesModel READ recentlyAddedMoviesModel CONSTANT)
    // The open series' episodes, by season and number.
    Q_PROPERTY(RecordListModel *episodesModel READ episodesModel CONSTANT)
    Q_PROPERTY(bool hasActiveProfile READ hasActiveProfile NOTIFY changed)
    Q_PROPERTY(QString activeProfileId READ activeProfileId NOTIFY changed)
    Q_PROPERTY(QString activeProfileDisplayName READ activeProfileDisplayName NOTIFY changed)
    Q_PROPERTY(int favoriteMovieCount READ favoriteMovieCount NOTIFY changed)
    Q_PROPERTY(int watchLaterMovieCount READ watchLaterMovieCount NOTIFY changed)
    Q_PROPERTY(QString storageNotice READ storageNotice NOTIFY changed)

public:
    RecordListModel *profilesModel() const;
    RecordListModel *liveCategoriesModel() const;
    RecordListModel *movieCategoriesModel() const;
    RecordListModel *seriesCategoriesModel() const;
    RecordListModel *filteredLiveModel() const;
    RecordListModel *filteredMoviesModel() const;
    RecordListModel *filteredSeriesModel() const;
    RecordListModel *epgChannelsModel() const;
    RecordListModel *favoriteMoviesModel() const;
    RecordListModel *watchLaterMoviesModel() const;
    RecordListModel *recentlyAddedMoviesModel() const;
    RecordListModel *episodesModel() const;
    bool hasActiveProfile() const { return m_activeProfile.has_value(); }
    QString activeProfileId() const { return m_activeProfile ? m_activeProfile->id : QString(); }
    QString activeProfileDisplayName() const;
    int favoriteMovieCount() const { return int(m_favoriteMovieIds.size()); }
    int watchLaterMovieCount() const { return int(m_watchLaterMovieIds.size()); }
    // The zone the active list's panel reads catch-up starts in, as its account answer said
    // (kept with the catalogue's cache); invalid when it said nothing usable.
    QTimeZone providerTimeZone() const;
    // What went wrong with the stores in this run (damaged preferences, no keychain), or "".
    // The keychain's part goes once a write reaches the keychain again.
    QString storageNotice() const;

    // The views' actions; each starts its operation and returns at once.
    Q_INVOKABLE void requestSaveAndLoadProfile();
    Q_INVOKABLE void requestSelectProfile(const QString &id);
    Q_INVOKABLE void requestDeleteProfile(const QString &id);
    Q_INVOKABLE void requestReloadCatalog();
    Q_INVOKABLE void toggleFavoriteMovieById(qint64 id);
    Q_INVOKABLE void toggleWatchLaterMovieById(qint64 id);
    Q_INVOKABLE QString liveCategoryName(const QString &id) const;
    // The live screen's category choice ("" for all).
    Q_INVOKABLE void changeLiveCategory(const QString &id);
    Q_INVOKABLE QString movieCategoryName(const QString &id) const;
    Q_INVOKABLE QString seriesCategoryName(const QString &id) const;
    // The movie and series grids' toolbars ("" for all categories; "default" or "az").
    Q_INVOKABLE void changeMovieCategory(const QString &id);
    Q_INVOKABLE void changeMovieSort(const QString &mode);
    Q_INVOKABLE void changeSeriesCategory(const QString &id);
    Q_INVOKABLE void changeSeriesSort(const QString &mode);

    // ---- Movie and series details (shell folder) ----
    // The open movie or series as a map of its list's role names, or null.
    Q_PROPERTY(QVariant selectedMovie READ selectedMovieValue NOTIFY changed)
    Q_PROPERTY(QVariant selectedSeries READ selectedSeriesValue NOTIFY changed)

public:
    QVariant selectedMovieValue() const;
    QVariant selectedSeriesValue() const;
    // Opens the movie's detail in the movies section and fetches its description; a
    // description that answers after the user went back or opened another movie is dropped.
    QCoro::Task<> openMovie(VodMovie movie);
    // Opens the series' detail and loads its seasons and episodes; an answer that arrives after
    // another series was opened is dropped whole (plot, episodes, status, loading flag).
    QCoro::Task<> openSeries(SeriesShow show);
    // The views' actions, by id of a catalogue record or row of the episode list; each starts
    // its operation and returns at once.
    Q_INVOKABLE void requestOpenMovie(qint64 id);
    Q_INVOKABLE void requestOpenSeries(qint64 id);
    Q_INVOKABLE void requestCloseMovieDetail();
    Q_INVOKABLE void requestCloseSeriesDetail();
    Q_INVOKABLE void requestPlaySelectedMovie();
    Q_INVOKABLE void requestPlayEpisode(int row);

    // restoreState() has finished (whatever it found).
    Q_SIGNAL void restoreFinished();
    // A cached catalogue arrived while the guide was shown: its page must load again, forced.
    Q_SIGNAL void guidePageReloadNeeded();
    // A catalogue load has ended (finished, failed or superseded).
    Q_SIGNAL void catalogLoadFinished();

    // ---- Playback (playback folder) ----
    Q_PROPERTY(MediaPlayer *player READ player CONSTANT)
    Q_PROPERTY(VideoOutputController *videoController READ videoController CONSTANT)

    // Each opens its item in the player and reports it in the status line; nothing happens
    // without an active list.
    QCoro::Task<> playLive(LiveChannel channel);
    QCoro::Task<> playMovie(VodMovie movie);
    QCoro::Task<> playEpisode(SeriesEpisode episode);
    // On the air: the channel live; past and still in the archive: the recording.
    QCoro::Task<> playProgramme(LiveChannel channel, EpgProgramme programme);
    QCoro::Task<> openLiveProgrammeFromGuide(LiveChannel channel, EpgProgramme programme);
    QCoro::Task<> closePlayer();
    QCoro::Task<> setRate(double rate);
    QCoro::Task<> selectAudioTrack(MediaTrack track);
    QCoro::Task<> selectSubtitleTrack(MediaTrack track);
    // The views' entry points to the four above: they start the command and do not wait (a
    // task handed to QML would never be released).
    Q_INVOKABLE void requestClosePlayer() { startUserAction(closePlayer(), "closePlayer"); }
    // The keyboard's media keys, doing what the session's media controls do: play, pause, the
    // switch between them, stop (the player's close), and next and previous, which play the
    // live channel after or before the one playing in the list shown (around its ends). True
    // when the key is one of them, whether or not there was anything to do.
    Q_INVOKABLE bool handleMediaKey(int key);
    Q_INVOKABLE void requestRate(double rate) { startUserAction(setRate(rate), "setRate"); }
    Q_INVOKABLE void requestAudioTrack(const MediaTrack &track)
    {
        startUserAction(selectAudioTrack(track), "selectAudioTrack");
    }
    Q_INVOKABLE void requestSubtitleTrack(const MediaTrack &track)
    {
        startUserAction(selectSubtitleTrack(track), "selectSubtitleTrack");
    }
    // Title, language and "#" + id, as far as known, joined with " - ".
    Q_INVOKABLE static QString trackLabel(const MediaTrack &track);
    Q_INVOKABLE void showPictureInPictureUnavailable();

    // ---- Guide loading (guide folder) ----
    // The selected channel as a map of the channel list's role names, or null.
    Q_PROPERTY(QVariant selectedChannel READ selectedChannelValue NOTIFY changed)
    // The selected channel's programmes as one list value (a QList<EpgProgramme>): the same
    // shared list until the programmes change, so a view can tell new programmes from a rebuild.
    Q_PROPERTY(QVariant channelProgrammes READ channelProgrammesValue NOTIFY changed)
    // The selected channel's own programmes are on their way (the busy flag also counts the
    // guide page's load, which may run for minutes).
    Q_PROPERTY(bool loadingChannelGuide READ loadingChannelGuide NOTIFY changed)

public:
    QVariant selectedChannelValue() const;
    QVariant channelProgrammesValue() const;
    bool loadingChannelGuide() const;

    // Loads a channel's programmes: its short guide merged with its part of the XMLTV guide.
    // Callers start it without waiting for it. A newer call abandons an older one's XMLTV load.
    QCoro::Task<> loadShortEpg(LiveChannel channel);
    // Both lists, one programme per start, end and title (ignoring case; the later one wins),
    // sorted by start with programmes without a start last.
    static QList<EpgProgramme> mergeProgrammes(const QList<EpgProgramme> &first,
                                               const QList<EpgProgramme> &second);
    // The compact live screen's row tap: selects the channel and loads its guide; plays nothing.
    void selectLiveChannel(const LiveChannel &channel);

    // The views' actions, by channel id (a channel of the live catalogue); each starts its
    // operation and returns at once.
    Q_INVOKABLE void requestSelectLiveChannel(qint64 channelId);
    Q_INVOKABLE void requestPlayLive(qint64 channelId);
    // `programme` is a value a programme list model gave out (ProgrammeListModel::programme).
    Q_INVOKABLE void requestPlayProgramme(qint64 channelId, const QVariant &programme);

    // The guide page: the channels it draws (the first kEpgPageChannelLimit of the chosen
    // category, a QList<LiveChannel>) and the programmes held per stream id (a
    // QMap<qint64, QList<EpgProgramme>>), each as one value that stays the same shared value
    // until its content changes.
    Q_PROPERTY(QVariant epgPageChannels READ epgPageChannelsValue NOTIFY changed)
    Q_PROPERTY(QVariant guideProgrammes READ guideProgrammesValue NOTIFY changed)

public:
    static constexpr qsizetype kEpgPageChannelLimit = 40;
    static constexpr qsizetype kEpgPageXmlTvProgrammeLimit = 48;
    static constexpr qsizetype kEpgPageFallbackChannelLimit = 6;
    static constexpr qint64 kEpgPageFallbackProgrammeLimit = 12;
    static constexpr int kEpgPageFallbackPauseMs = 120;

    QVariant epgPageChannelsValue() const;
    QVariant guideProgrammesValue() const;

    // Fills the guide page's programmes for the first channels of the chosen category: one
    // XMLTV download, then the short guide for a few channels it left empty. `force` first
    // drops what is held for those channels; `refetch` asks the provider for the whole guide
    // again instead of reading the kept one. Callers start it without waiting for it.
    QCoro::Task<> loadEpgPage(bool force = false, bool refetch = false);
    // The next XMLTV load of this list asks the provider for the whole guide, whatever the age
    // of the kept one (another list was chosen, the catalogue is reloaded from the provider).
    void refetchGuideNextTime(const QString &listId);
    // Removes what is kept of a list's guide (the list was deleted).
    void removeKeptGuide(const QString &listId);

    // The guide page's actions; each starts its operation and returns at once.
    Q_INVOKABLE void requestRefreshEpgPage();
    // The category select: the live category becomes `id` ("" for all), then a forced load.
    Q_INVOKABLE void changeEpgCategory(const QString &id);
    // A channel's name in the grid: it becomes the selected channel and its guide loads.
    Q_INVOKABLE void requestChooseGuideChannel(qint64 channelId);
    // A live or replayable cell: Live TV plays it. `programme` is a value the grid model gave.
    Q_INVOKABLE void requestOpenGuideProgramme(qint64 channelId, const QVariant &programme);

    // ---- Sections, focus and remote keys (navigation folder) ----
    // What the side bar shows of the active list and the account: undefined when there is none.
    Q_PROPERTY(QVariant activeProfileTitle READ activeProfileTitle NOTIFY changed)
    Q_PROPERTY(QVariant accountExpiresAt READ accountExpiresAt NOTIFY changed)
    // The active list's streams open and the most it may open, as its account answer of this
    // run gave them; undefined when it did not.
    Q_PROPERTY(QVariant accountActiveConnections READ accountActiveConnections NOTIFY changed)
    Q_PROPERTY(QVariant accountMaxConnections READ accountMaxConnections NOTIFY changed)
    // The section dispatch shows the detail screens while these are set.
    Q_PROPERTY(bool movieDetailOpen READ movieDetailOpen NOTIFY changed)
    Q_PROPERTY(bool seriesDetailOpen READ seriesDetailOpen NOTIFY changed)
    // The catalogue's sizes, for the settings screen's library pills.
    Q_PROPERTY(int liveChannelCount READ liveChannelCount NOTIFY changed)
    Q_PROPERTY(int movieCount READ movieCount NOTIFY changed)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY changed)

public:
    QVariant activeProfileTitle() const;
    QVariant accountExpiresAt() const;
    QVariant accountActiveConnections() const;
    QVariant accountMaxConnections() const;
    bool movieDetailOpen() const { return m_selectedMovie.has_value(); }
    bool seriesDetailOpen() const { return m_selectedSeries.has_value(); }
    int liveChannelCount() const { return int(m_liveChannels.size()); }
    int movieCount() const { return int(m_movies.size()); }
    int seriesCount() const { return int(m_series.size()); }

    // The views' actions; each starts its operation and returns at once.
    Q_INVOKABLE void requestChangeSection(int section);
    Q_INVOKABLE void requestEnterContentMode();
    Q_INVOKABLE void requestClearSearchAndReturnHome();
    Q_INVOKABLE void requestShellKeyboardFocus();
    // The player card's full-screen button and double tap call this one directly (QML reaches
    // only public methods).
    Q_INVOKABLE void togglePlayerFocusMode();
    // Before a screen starts playback from its own rows and buttons: a screen laid out compact
    // has no player card, so the player shows alone. The screen tells how it is laid out; the
    // remote's path works that out from the window.
    Q_INVOKABLE void showPlayerWhenScreenCompact(bool compactScreen);
    // The side bar's search field: every edit, and a submit, sets the query.
    Q_INVOKABLE void changeSearchQuery(const QString &text);

    // The search results' rows: each closes the compact drawer if needed, then a channel plays
    // in Live TV, a movie opens its detail and a series its episodes in Serie. The search text
    // stays, so coming back to home shows the same results.
    QCoro::Task<> openSearchChannel(LiveChannel channel);
    QCoro::Task<> openSearchMovie(VodMovie movie);
    QCoro::Task<> openSearchSeries(SeriesShow show);
    // The same by id (a record of the catalogue); each starts its operation and returns at once.
    Q_INVOKABLE void requestOpenSearchChannel(qint64 channelId);
    Q_INVOKABLE void requestOpenSearchMovie(qint64 movieId);
    Q_INVOKABLE void requestOpenSearchSeries(qint64 seriesId);

    // Asks the window to move real keyboard focus: release it from a node (none: from whatever
    // control holds it), or move it to the first control of a scope in reading order.
    Q_SIGNAL void focusReleaseRequested(FocusNode *node);
    Q_SIGNAL void focusNextInScopeRequested(FocusNode *scope);
    // Asks the window to close the page laid over the main one (the compact drawer).
    Q_SIGNAL void topmostOverlayCloseRequested();
    // Entering the guide page starts its load; the guide page loader answers this.
    Q_SIGNAL void epgPageLoadRequested(bool force);

    // ---- Remote keys and content selection (navigation folder) ----
    // A key-down from the window: whether the shell used it. Keys it leaves continue through
    // the toolkit's ordinary handling (Tab moves focus, a text field types).
    Q_INVOKABLE bool handleShellKey(int key, int modifiers, bool autoRepeat);
    // Any key event; only a first key-down is handled (holding a key moves once).
    bool handleShellKey(const QKeyEvent &event);
    // The remote-selectable items of the current section, and the index distance of Up and
    // Down (one row of the poster grid the current layout draws).
    int tvContentItemCount() const;
    int verticalTvStep() const;
    // The columns the poster grids lay out in the current window.
    Q_INVOKABLE int catalogGridColumns() const;
    bool isCompactHomeLayout() const;
    bool isEditingText() const;

    // ---- Downloads (downloads folder) ----
    // The tasks in the order their movies were first downloaded. Roles: movieId, name,
    // streamIcon, status ("queued", "downloading", "completed", "failed"), statusText (the
    // line under the name), progress, indeterminate, filePath, error, canOpen.
    Q_PROPERTY(DownloadListModel *downloadsModel READ downloadsModel CONSTANT)

public:
    DownloadListModel *downloadsModel() const;
    // The tasks of `downloads()` in the order their movies were first downloaded.
    QList<DownloadTask> downloadTasks() const;

    // Downloads a movie of the active list into the download folder; completes when the
    // download has ended. A movie already downloading only brings the downloads page up.
    QCoro::Task<> downloadMovie(VodMovie movie);
    // Plays a finished file in the player, under the movie's name; nothing happens for any
    // other task.
    QCoro::Task<> openDownloadedFile(DownloadTask task);
    // Hands the folder of a finished file to the system's opener.
    QCoro::Task<> openDownloadFolder(DownloadTask task);
    // The finished downloads kept for the list, as completed tasks (those whose file is gone
    // are left out); a task of this run for the same movie stays as it is.
    QCoro::Task<> loadFinishedDownloads(XtreamProfile profile);
    // The addresses to try in turn: an http address, then the same over https; an https
    // address alone (never again over plain http, which would show the password to whoever
    // broke the secure attempt); anything else alone.
    static QStringList downloadUrlCandidates(const QString &address);
    // The movie name as a file name of this folder (never empty, never a path).
    static QString safeFileName(const QString &name);
    // The provider's container as a file extension: letters and digits of a known video
    // container, "mp4" otherwise, so a download can never be saved as a script or launcher.
    static QString downloadFileExtension(const QString &containerExtension);
    // HOME (the current folder without one) + "/Downloads/DezavEZIV"; not created here.
    QString downloadBaseDirectory() const;

    // The views' actions; each starts its operation and returns at once.
    Q_INVOKABLE void requestDownloadMovie(qint64 id);
    Q_INVOKABLE void requestOpenDownload(qint64 movieId);
    Q_INVOKABLE void requestOpenDownloadFolder(qint64 movieId);

signals:
    void changed();

private:
    QVariant handleNativeStorageCall(const StandardMethodCodec::MethodCall &call);
    void applyPlaylistPresetFromTitle();

    // ---- Private members of the profiles, catalogue, marks and derived lists ----
    friend class ShellListModels;
    QCoro::Task<> shownOnFailure(QCoro::Task<> task, QString password);
    friend struct ShellTestAccess;

    // Handles for coroutines: a store is reached only while this shell, its owner, lives.
    struct ShellStores {
        std::weak_ptr<class PreferenceStore> preferences;
        std::weak_ptr<class CredentialStore> credentials;
    };
    ShellStores stores() const;
    const class PlaylistPresetTable &playlistPresets() const;
    class ShellListModels *listModels() const;
    class DerivedListCache &derivedLists() const;

    // Saved lists and presets.
    QCoro::Task<QList<XtreamProfile>> readProfiles(ShellStores store);
    QCoro::Task<> persistProfiles(ShellStores store, QList<XtreamProfile> profiles,
                                  QString activeId);
    QCoro::Task<> saveAndLoadProfile();
    // `before`, when given, leads the status line (what happened just before the switch).
    QCoro::Task<> selectProfile(XtreamProfile profile, QString before = {});
    QCoro::Task<> deleteProfile(XtreamProfile profile);
    XtreamProfile readProfileFromForm() const;
    static XtreamProfile profileWithStableId(const XtreamProfile &profile);
    std::optional<XtreamProfile> playlistPresetForCode(const QString &code) const;
    // A keychain value, taking over (and scrubbing) one an older version left in the
    // preferences.
    QCoro::Task<std::optional<QString>> readSecret(ShellStores store, QString key);
    // Whether the keychain took the value.
    QCoro::Task<bool> writeSecret(ShellStores store, QString key, QString value);
    QCoro::Task<> removeSecret(ShellStores store, QString key);
    // Removes the copy an older version left in the preferences, if there is one.
    QCoro::Task<> scrubPlainCopy(ShellStores store, QString key);
    // Copies a saved list value that cannot be read to a keychain entry of its own, so that
    // the next save does not destroy it.
    QCoro::Task<bool> keepUnreadableProfiles(ShellStores store);
    // A store problem the user must know of for the rest of the run; shown at once.
    void noteStorageProblem(const QString &notice);
    void noteKeychainUnavailable();
    void noteKeychainAnswered();
    // The status text a load ends with: led by the pending store notice, if any.
    QString withStorageNotice(const QString &text) const;

    // Catalogue loading and its cache.
    QCoro::Task<> loadCatalog(std::optional<XtreamProfile> profile = std::nullopt,
                              bool forceRefresh = false);
    // The cache's time of writing when it was used.
    QCoro::Task<std::optional<QDateTime>> restoreCatalogCache(XtreamProfile profile);
    // Starts reading and decoding the cache of the list saved as active (the value under
    // `activeIdKey`) on the store's thread, while the window is still being built; the first
    // restore takes the result when it is for the same list.
    void prefetchCatalogCache(const QString &activeIdKey);
    struct CatalogPrefetch;
    std::shared_ptr<CatalogPrefetch> m_catalogPrefetch;
    // `savedAt`: the time the cache claims; now when not given. A failure is said in the status.
    QCoro::Task<> storeCatalogCache(XtreamProfile profile,
                                    std::optional<QDateTime> savedAt = std::nullopt);
    // Asks again for the categories a cached catalogue lacks; a change updates the cache,
    // which keeps its age.
    QCoro::Task<> refreshCategories(XtreamProfile profile, quint64 generation, QDateTime savedAt);
    // True when all three arrived; a failure's status text also goes to `failure` when given.
    QCoro::Task<bool> loadCategories(std::shared_ptr<XtreamClient> client, quint64 generation,
                                     std::shared_ptr<QString> failure = {});
    void resetProfileScopedState();
    static QString catalogCacheKey(const XtreamProfile &profile);

    // Favourite and watch-later marks.
    QCoro::Task<> loadUserLists(XtreamProfile profile);
    void toggleFavoriteMovie(const VodMovie &movie);
    void toggleWatchLaterMovie(const VodMovie &movie);
    QCoro::Task<> persistUserLists();
    static QString favoriteMoviesKey(const XtreamProfile &profile);
    static QString watchLaterMoviesKey(const XtreamProfile &profile);

    // Derived lists: recomputed only when an input changed.
    QString validLiveCategoryId() const;
    QList<LiveChannel> filteredLive() const;
    QList<VodMovie> filteredMovies() const;
    QList<SeriesShow> filteredSeries() const;
    static QList<VodMovie> sortMovies(const QList<VodMovie> &movies, const QString &mode);
    static QList<SeriesShow> sortSeries(const QList<SeriesShow> &series, const QString &mode);
    QList<LiveChannel> epgChannels() const;
    QList<VodMovie> favoriteMovies() const;
    QList<VodMovie> watchLaterMovies() const;
    QList<VodMovie> recentlyAddedMovies() const;
    static QString categoryName(const QList<XtreamCategory> &categories, const QString &id);

    mutable std::shared_ptr<class PreferenceStore> m_preferences;
    mutable std::shared_ptr<class CredentialStore> m_credentials;
    mutable std::shared_ptr<class PlaylistPresetTable> m_playlistPresets;
    mutable std::shared_ptr<class DerivedListCache> m_derivedLists;
    mutable class ShellListModels *m_listModels = nullptr;
    // Each catalogue load takes the next number; a load whose number is no longer the latest
    // drops its late answers.
    quint64 m_catalogGeneration = 0;
    // Each series opened takes the next number; an older load's answer is dropped whole.
    quint64 m_seriesGeneration = 0;
    QString m_keychainNotice;
    QStringList m_storeNotices;
    // A saved list value that could not be read, until a copy of it is in the keychain.
    std::optional<QString> m_unreadableProfiles;

    // ---- Private members of playback ----
    // `live`: a channel on the air, which the player takes up again at what is on the air when
    // it breaks.
    QCoro::Task<bool> openMedia(QString address, QString title, bool live = false,
                                QString artwork = {});
    QCoro::Task<bool> openPlayerMedia(QString address, bool live = false);
    // What the player says while it brings a broken stream back.
    void showReconnecting(int attempt, int attempts, const QString &address);
    void showReconnected();
    void showReconnectingAbandoned();
    void enterFullscreenOnPhonePlayback();
    // Leaving the player focus mode: to be the navigation's switch, which also leaves the
    // window's full screen.
    void leavePlayerFocusMode();
    HttpHeaders playerHeaders() const;

    // ---- Private members of guide loading ----
    std::optional<LiveChannel> liveChannelById(qint64 channelId) const;
    // Guide loads running now; the busy flag goes off when the last one ends.
    int m_runningGuideLoads = 0;
    // Stops the XMLTV load of the last channel selection, which the next one abandons.
    std::shared_ptr<XmlTvLoadStop> m_channelGuideStop;
    // The channel of the last selection's load while it runs.
    std::optional<qint64> m_channelGuideLoadingId;
    // Lists whose next XMLTV load must not use the kept guide.
    QSet<QString> m_guideRefetchDue;
    QList<LiveChannel> epgPageChannels() const;
    // Ends one guide load in one state update with its last change: the busy flag goes off
    // with the last load.
    void finishGuideLoad(const std::function<void()> &lastChange = {});
    // The guide page loads when the section is entered and when a cached catalogue arrives
    // while it is shown; made while the shell is built, before anything can ask.
    bool connectGuidePageLoads();
    bool m_guidePageLoadsConnected = connectGuidePageLoads();

    // ---- Private members of navigation ----
    QCoro::Task<> changeSection(AppSection section);
    void enterContentMode();
    void focusFirstContentControl();
    void requestShellFocus();
    void closeCompactDrawerIfNeeded();
    void clearSearchAndReturnHome();
    void setPlayerFocusMode(bool on);
    // The full-screen half of setPlayerFocusMode; its failure goes to the status line.
    QCoro::Task<> switchWindowFullScreen(bool fullScreen);
    void runAfterNextFrame(std::function<void()> callback);

    bool handleContentKey(int key, RemoteKey action);
    bool handleHomeContentKey(RemoteKey action);
    void moveRemoteSelection(int delta);
    void moveTvContentSelection(int delta);
    QCoro::Task<> activateTvContentSelection();
    // The remote's OK on the movie at `index` of a list (none when it is empty): its detail
    // opens with the cursor on "Play".
    void openMovieFromRemote(const QList<VodMovie> &movies, int index);
    // Before the remote starts playback on a screen without a player card.
    void showPlayerWhenCompact(AppSection screen);
    QString tvContentSelectionLabel(int index) const;
    QString settingsSelectionLabel(int index) const;

    // The remote's cursor follows what the user chose by other means (a click, the guide, a
    // detail left), so the next key goes on from there.
    // The movie detail's buttons as the remote counts them: the order the page draws them.
    enum MovieDetailButton { movieDetailBack = 0, movieDetailPlay = 1, movieDetailDownload = 2 };
    // Inside an update: content mode, the cursor on item `index` of the current section.
    void setRemoteItem(int index);
    // Inside an update: on Live TV or the guide page, the cursor on the channel's row.
    void followChosenChannel(qint64 channelId);
    // The cursor on a button of the open movie's detail.
    void pointAtMovieDetailButton(MovieDetailButton button);
    // Close the detail; the grid's cursor goes back to the card of the movie or series that was
    // open (the first card when the grid no longer shows it), and the status line names it.
    void returnFromMovieDetail();
    void returnFromSeriesDetail();
    // The window's size, or the given stand-in while there is none.
    QSizeF windowSizeOr(QSizeF fallback) const;

    // ---- Private members of downloads ----
    // The body of one address into the file at `path`; why not (masked) when it failed.
    QCoro::Task<std::optional<struct DownloadFailure>>
    downloadUrlToFile(QString path, VodMovie movie, XtreamProfile profile, QString address);
    // The file of a movie of the list `listId`: its own earlier file, else its safe name, with
    // " (2)", " (3)"... added while that name is another movie's (a task of this run, a file
    // recorded for another movie, a file this program did not write), so that two movies
    // never share one file.
    QString downloadTargetPath(const VodMovie &movie, const QString &listId,
                               const QString &folder) const;
    // Which finished file is whose, read from the preferences at the first download.
    QCoro::Task<> loadDownloadFiles();
    QCoro::Task<> recordDownloadFile(QString path, QString listId, qint64 movieId);
    // Keeps a finished download with the list's preferences.
    QCoro::Task<> recordFinishedDownload(QString listId, VodMovie movie, QString path);
    std::shared_ptr<class DownloadFiles> m_downloadFiles;
    // Puts a task in `_downloads`, a new movie after the others.
    void storeDownloadTask(const DownloadTask &task);
    // The host's "downloadProgress" report; throws MethodCallError for malformed arguments.
    void handleDownloadProgress(const QVariant &arguments);
    QList<qint64> m_downloadOrder;
    mutable class DownloadListModel *m_downloadsModel = nullptr;

    ShellEnvironment m_environment;
    bool m_disposed = false;

    std::unique_ptr<MediaPlayer> m_player;
    std::unique_ptr<VideoOutputController> m_videoController;
    std::unique_ptr<TextController> m_titleController;
    std::unique_ptr<TextController> m_serverController;
    std::unique_ptr<TextController> m_userController;
    std::unique_ptr<TextController> m_passController;
    std::unique_ptr<TextController> m_searchController;
    std::unique_ptr<FocusNode> m_shellFocusNode;
    std::unique_ptr<FocusNode> m_contentFocusScopeNode;
    std::unique_ptr<FocusNode> m_settingsTitleFocusNode;
    std::unique_ptr<FocusNode> m_settingsServerFocusNode;
    std::unique_ptr<FocusNode> m_settingsUserFocusNode;
    std::unique_ptr<FocusNode> m_settingsPassFocusNode;
    QList<QMetaObject::Connection> m_subscriptions;
    int m_presetListener = 0;

    AppSection m_section = AppSection::home;
    AppSection m_menuSection = AppSection::home;
    bool m_menuMode = true;
    int m_tvContentIndex = 0;
    std::optional<XtreamProfile> m_activeProfile;
    QList<XtreamProfile> m_profiles;
    std::optional<XtreamAccountInfo> m_accountInfo;
    // What the panel of the list whose catalogue is shown said of itself.
    CatalogProviderFacts m_catalogProvider;
    QList<XtreamCategory> m_liveCategories;
    QList<XtreamCategory> m_movieCategories;
    QList<XtreamCategory> m_seriesCategories;
    QList<LiveChannel> m_liveChannels;
    // The live channel last opened in the player; it plays while the player holds a live stream.
    std::optional<qint64> m_playingLiveChannelId;
    std::optional<LiveChannel> m_selectedChannel;
    QList<EpgProgramme> m_channelProgrammes;
    QMap<qint64, QList<EpgProgramme>> m_guideProgrammes;
    QList<VodMovie> m_movies;
    std::optional<VodMovie> m_selectedMovie;
    QString m_movieDescription;
    QList<SeriesShow> m_series;
    std::optional<SeriesShow> m_selectedSeries;
    QString m_seriesPlot;
    QList<SeriesEpisode> m_episodes;
    OrderedIdSet m_favoriteMovieIds;
    OrderedIdSet m_watchLaterMovieIds;
    QMap<qint64, DownloadTask> m_downloads;
    QString m_liveCategoryId;
    QString m_movieCategoryId;
    QString m_seriesCategoryId;
    QString m_movieSort = QStringLiteral("default");
    QString m_seriesSort = QStringLiteral("default");
    QString m_status = QStringLiteral("Pronto");
    QString m_searchQuery;
    QString m_nowPlayingTitle = QStringLiteral("Scegli qualcosa da guardare.");
    QString m_nowPlayingArtwork;
    double m_playbackRate = 1.0;
    bool m_loadingCatalog = false;
    bool m_loadingSeries = false;
    bool m_loadingGuide = false;
    bool m_playerFocusMode = false;
    // The player is bringing the stream back: its pauses and restarts are not the user's.
    bool m_reconnecting = false;
};

// "If mounted": taken before a wait, asked after it.
class ShellGuard {
public:
    explicit ShellGuard(VorniNativeShellState *shell) : m_shell(shell) {}
    bool mounted() const { return m_shell && m_shell->mounted(); }

private:
    QPointer<VorniNativeShellState> m_shell;
};
