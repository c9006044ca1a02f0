// Saved provider lists: restoring them at start, saving, selecting and deleting, and filling
// the form from a preset.
#include "detached_task.h"
#include "vorni_native_shell_state.h"

#include "credential_store.h"
#include "playlist_preset_table.h"
#include "preference_store.h"
#include "shell_texts.h"
#include "store_access.h"
#include "trace.h"

namespace {

// This key and kProfileKey hold passwords, so their values go to the credential store, while the
// active id is ordinary text in the preferences. An old plain copy of a secret lies in the
// preferences under the same key, which is how readSecret and scrubPlainCopy find it.
const QString kProfilesKey = QStringLiteral("vorni.native.profiles");
const QString kActiveProfileIdKey = QStringLiteral("vorni.native.active_profile_id");
const QString kProfileKey = QStringLiteral("vorni.native.profile");
// Where a saved list value that cannot be read is kept before it is replaced.
const QString kUnreadableProfilesKey = kProfilesKey + QStringLiteral(".unreadable");

// A stored profile value that cannot be used. The text never quotes the value: it holds a
// password.
class ProfileFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QString profileText(const XtreamProfile &profile)
{
    return QString::fromUtf8(profile.toJson());
}

// Writes the lists as one JSON array, the form readProfiles expects. No lists give "[]", which
// reads back as a valid empty array and not as an unreadable value.
QString profilesText(const QList<XtreamProfile> &profiles)
{
    rapidjson::StringBuffer buffer;
    jsonfields::Writer writer(buffer);
    writer.StartArray();
    for (const XtreamProfile &profile : profiles)
        profile.writeJson(writer);
    writer.EndArray();
    return QString::fromUtf8(buffer.GetString(), qsizetype(buffer.GetSize()));
}

XtreamProfile parseProfileObject(const QString &text)
{
    // The parser owns the document that root and object point into, so it has to live until
    // fromJson has built the profile.
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    const QByteArray utf8 = text.toUtf8();
    if (const auto error = parser.parse(utf8.constData(), size_t(utf8.size())).get(root))
        throw ProfileFormatError(std::string("JSON non valido (") + simdjson::error_message(error) +
                                 ")");
    simdjson::dom::object object;
    // Valid JSON of another type, such as an array or a number, is refused here. restoreState
    // catches the exception and shows its text in the status, which is why the messages carry no
    // part of the value.
    if (root.get(object) != simdjson::SUCCESS)
        throw ProfileFormatError("il valore non è un oggetto JSON");
    return XtreamProfile::fromJson(object);
}

} // namespace

VorniNativeShellState::ShellStores VorniNativeShellState::stores() const
{
    // Each store is settled on the first call and kept in a member, so later calls work with the
    // same two objects and the signal below is connected once.
    if (!m_preferences)
        m_preferences = m_environment.preferences ? m_environment.preferences
                                                  : std::make_shared<PreferenceStore>(QString());
    if (!m_credentials) {
        m_credentials =
            m_environment.credentials ? m_environment.credentials : CredentialStore::memoryOnly();
        auto *self = const_cast<VorniNativeShellState *>(this);
        connect(m_credentials.get(), &CredentialStore::unavailable, self,
                [self] { self->noteKeychainUnavailable(); });
        // The signal only tells of failures after the connection is made, so a keychain that is
        // already unavailable has to be asked about here. A store meant to be memory-only is no
        // failure and gives no notice.
        if (!m_credentials->available() && !m_credentials->isMemoryOnly())
            self->noteKeychainUnavailable();
    }
    return {m_preferences, m_credentials};
}

// Builds the text from what is still pending: the keychain notice first, then the store notices in
// the order they came, with a blank between them. With nothing pending the result is empty.
QString VorniNativeShellState::storageNotice() const
{
    QStringList notices = m_storeNotices;
    if (!m_keychainNotice.isEmpty())
        notices.prepend(m_keychainNotice);
    return notices.join(u' ');
}

void VorniNativeShellState::noteStorageProblem(const QString &notice)
{
    if (!mounted())
        return;
    // The same notice is kept once, however often the problem is reported, but the status is set
    // again each time.
    update([&] {
        if (!m_storeNotices.contains(notice))
            m_storeNotices.append(notice);
        // All that is pending, not only the latest: each needs the user's attention.
        m_status = storageNotice();
    });
}

void VorniNativeShellState::noteKeychainUnavailable()
{
    if (!mounted())
        return;
    update([&] {
        m_keychainNotice = shelltexts::keychainUnavailable();
        m_status = storageNotice();
    });
}

// Drops the pending keychain notice once the credential store has accepted a write. The status is
// not touched, so a text already on show stays until something replaces it; the store notices stay
// pending too.
void VorniNativeShellState::noteKeychainAnswered()
{
    if (!mounted() || m_keychainNotice.isEmpty())
        return;
    update([&] { m_keychainNotice.clear(); });
}

QString VorniNativeShellState::withStorageNotice(const QString &text) const
{
    const QString notice = storageNotice();
    // A text that already starts with the notice is returned as it is, so passing a result through
    // again does not double it: with notice "A", "B" becomes "A B", and "A B" stays "A B".
    if (notice.isEmpty() || text.startsWith(notice))
        return text;
    return notice + u' ' + text;
}

const PlaylistPresetTable &VorniNativeShellState::playlistPresets() const
{
    // The table is loaded at the first lookup and kept, so a later change to the file at that path
    // is not picked up by this object.
    if (!m_playlistPresets)
        m_playlistPresets = std::make_shared<PlaylistPresetTable>(
            PlaylistPresetTable::load(m_environment.playlistPresetsPath));
    return *m_playlistPresets;
}

std::optional<XtreamProfile> VorniNativeShellState::playlistPresetForCode(const QString &code) const
{
    return playlistPresets().presetForCode(code);
}

// Gives a profile without an id one derived from its normalised server and user name, so the same
// account gets the same id each time. A new password or title keeps the id; another server or user
// name makes a different list.
XtreamProfile VorniNativeShellState::profileWithStableId(const XtreamProfile &profile)
{
    if (!profile.id.isEmpty())
        return profile;
    // The two parts are joined with a bar and encoded in the URL-safe Base64 alphabet: an identity
    // of "a|b" becomes "YXxi".
    const QByteArray identity =
        (XtreamProfile::normalizeBaseUrl(profile.serverUrl) + u'|' + profile.username).toUtf8();
    XtreamProfile::Changes changes;
    changes.id = QString::fromLatin1(identity.toBase64(QByteArray::Base64UrlEncoding));
    return profile.copyWith(changes);
}

// A title that matches a preset code wins over the other fields: server, user name and password
// then come from the preset, whatever was typed there. The title itself stays as typed, trimmed.
// No id is set here; saveAndLoadProfile adds it.
XtreamProfile VorniNativeShellState::readProfileFromForm() const
{
    XtreamProfile profile;
    profile.title = m_titleController->text().trimmed();
    profile.liveContainer = QStringLiteral("m3u8");
    if (const auto preset = playlistPresetForCode(m_titleController->text())) {
        profile.serverUrl = preset->serverUrl;
        profile.username = preset->username;
        profile.password = preset->password;
    } else {
        profile.serverUrl = m_serverController->text().trimmed();
        profile.username = m_userController->text().trimmed();
        // A password may begin or end with a blank.
        profile.password = m_passController->text();
    }
    return profile;
}

// Looks in the credential store first, then for a plain copy in the preferences. With both, the
// credential store's value wins and the plain copy is scrubbed; with only a plain copy, that is
// moved over and returned; with neither, the result is empty.
QCoro::Task<std::optional<QString>> VorniNativeShellState::readSecret(ShellStores store,
                                                                      QString key)
{
    auto read = startOn(store.credentials, [&](CredentialStore &s) { return s.read(key); });
    if (!read)
        co_return std::nullopt;
    std::optional<QString> secret = co_await *read;
    auto readPlain =
        startOn(store.preferences, [&](PreferenceStore &s) { return s.getString(key); });
    if (!readPlain)
        co_return std::nullopt;
    const std::optional<QString> plain = co_await *readPlain;
    if (!plain)
        co_return secret;
    if (!secret) {
        // Left in the clear by an older version: the keychain takes it over. Without a keychain
        // the old copy stays where it is, or the lists would be lost for good.
        const QString value = *plain;
        auto write =
            startOn(store.credentials, [&](CredentialStore &s) { return s.write(key, value); });
        // The plain copy may be scrubbed only after this write has succeeded. Otherwise it is
        // returned untouched, and the next read tries the move again.
        if (!write || !co_await *write)
            co_return plain;
        secret = plain;
    }
    auto scrub = startOn(store.preferences, [&](PreferenceStore &s) { return s.scrub(key); });
    if (!scrub)
        co_return secret;
    // A failed scrub does not spoil the read, since the value is already in the credential store.
    // The plain copy is found again at the next read and scrubbed then. The log names the key, not
    // the value.
    try {
        co_await *scrub;
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "cannot remove the old copy of" << key
                           << "from the preferences:" << e.what();
    }
    co_return secret;
}

// The result is true only when the credential store took the value. It can be true after the shell
// was unmounted, as the write does not depend on it; only the notice is then left alone.
QCoro::Task<bool> VorniNativeShellState::writeSecret(ShellStores store, QString key, QString value)
{
    ShellGuard guard(this);
    // The unreadable lists are copied before anything replaces them; without the copy they
    // stay as they are.
    if (key == kProfilesKey && m_unreadableProfiles) {
        const bool kept = co_await keepUnreadableProfiles(store);
        if (!kept || !guard.mounted())
            co_return false;
    }
    // A keychain that fails says so through CredentialStore::unavailable.
    auto write =
        startOn(store.credentials, [&](CredentialStore &s) { return s.write(key, value); });
    if (!write)
        co_return false;
    const bool saved = co_await *write;
    if (saved && guard.mounted())
        noteKeychainAnswered();
    co_return saved;
}

// The caller must have checked that m_unreadableProfiles holds a value. The copy goes straight to
// the credential store and not through writeSecret, which itself calls this method.
QCoro::Task<bool> VorniNativeShellState::keepUnreadableProfiles(ShellStores store)
{
    ShellGuard guard(this);
    const QString value = *m_unreadableProfiles;
    auto write = startOn(store.credentials, [&](CredentialStore &s) {
        return s.write(kUnreadableProfilesKey, value);
    });
    if (!write || !co_await *write || !guard.mounted())
        co_return false;
    // Cleared only once the copy is stored: from here on writeSecret lets new lists replace the
    // unreadable value. After a failure the member stays set and the next write of the lists tries
    // again.
    m_unreadableProfiles.reset();
    noteKeychainAnswered();
    noteStorageProblem(shelltexts::unreadableProfilesKept(kUnreadableProfilesKey));
    co_return true;
}

QCoro::Task<> VorniNativeShellState::removeSecret(ShellStores store, QString key)
{
    auto remove = startOn(store.credentials, [&](CredentialStore &s) { return s.remove(key); });
    if (!remove)
        co_return;
    co_await *remove;
    // The plain copy has to go as well, or the next readSecret would find it and move it back into
    // the credential store.
    co_await scrubPlainCopy(store, key);
}

QCoro::Task<> VorniNativeShellState::scrubPlainCopy(ShellStores store, QString key)
{
    auto readPlain =
        startOn(store.preferences, [&](PreferenceStore &s) { return s.getString(key); });
    // The scrub is queued only when the key is present in the preferences. The test is for
    // presence, so an empty stored text is scrubbed too.
    if (!readPlain || !co_await *readPlain)
        co_return;
    auto scrub = startOn(store.preferences, [&](PreferenceStore &s) { return s.scrub(key); });
    if (scrub) {
        try {
            co_await *scrub;
        } catch (const std::exception &e) {
            qCWarning(lcShell) << "cannot remove" << key << "from the preferences:" << e.what();
        }
    }
}

// Absent, blank and unreadable values all give an empty result; only the unreadable one also sets
// m_unreadableProfiles, by which the callers tell it from having no lists.
QCoro::Task<QList<XtreamProfile>> VorniNativeShellState::readProfiles(ShellStores store)
{
    ShellGuard guard(this);
    const std::optional<QString> text = co_await readSecret(store, kProfilesKey);
    QList<XtreamProfile> profiles;
    if (!text || text->trimmed().isEmpty())
        co_return profiles;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::array array;
    const QByteArray utf8 = text->toUtf8();
    // The second test runs only after a successful parse, when root is valid. Valid JSON that is
    // not an array, such as an object, counts as unreadable as well.
    if (parser.parse(utf8.constData(), size_t(utf8.size())).get(root) != simdjson::SUCCESS ||
        root.get(array) != simdjson::SUCCESS) {
        // Read as no lists; kept until a copy of it is safe (see writeSecret).
        if (guard.mounted())
            m_unreadableProfiles = *text;
        co_return profiles;
    }
    // One bad entry does not cost the others: elements that are not objects and incomplete
    // profiles are passed over. Entries saved without an id get the derived one here, so that the
    // active id can be matched against them.
    for (simdjson::dom::element element : array) {
        simdjson::dom::object object;
        if (element.get(object) != simdjson::SUCCESS)
            continue;
        const XtreamProfile profile = XtreamProfile::fromJson(object);
        if (profile.isComplete())
            profiles.append(profileWithStableId(profile));
    }
    co_return profiles;
}

// The lists and the active id go to different stores, so this is two writes and not one
// transaction. If only the first takes effect, the stored id may name no list, and restoreState
// then falls back to the first one.
QCoro::Task<> VorniNativeShellState::persistProfiles(ShellStores store,
                                                     QList<XtreamProfile> profiles,
                                                     QString activeId)
{
    const QString text = profilesText(profiles);
    // The result is not passed on: callers carry on with the lists in memory even when they could
    // not be saved.
    co_await writeSecret(store, kProfilesKey, text);
    auto write = startOn(store.preferences, [&](PreferenceStore &s) {
        return s.setString(kActiveProfileIdKey, activeId);
    });
    if (!write)
        co_return;
    try {
        co_await *write;
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "cannot save the active list:" << e.what();
    }
}

QCoro::Task<> VorniNativeShellState::restoreState()
{
    // The shell may go away while this coroutine waits, so after each co_await the guard is asked
    // before a member is touched. A new await here needs the same check.
    ShellGuard guard(this);
    const ShellStores store = stores();
    auto open = startOn(store.preferences, [](PreferenceStore &s) { return s.opened(); });
    // Queued behind the opening, and done while the keychain is asked for the lists.
    prefetchCatalogCache(kActiveProfileIdKey);
    const PreferenceStore::OpenResult opened = co_await *open;
    if (!guard.mounted())
        co_return;
    if (!opened.setAsideFile.isEmpty())
        noteStorageProblem(shelltexts::preferencesSetAside(opened.setAsideFile));
    if (!opened.error.isEmpty())
        noteStorageProblem(opened.damagedKept ? shelltexts::preferencesDamagedNotMoved(opened.error)
                                              : shelltexts::preferencesUnavailable(opened.error));

    QList<XtreamProfile> profiles = co_await readProfiles(store);
    if (!guard.mounted())
        co_return;
    // Lists the keychain would not give are still saved lists.
    const bool listsUnreadable = m_unreadableProfiles.has_value();
    // A successful copy clears the member, which is why listsUnreadable is taken before it. That
    // flag later keeps the start code from being loaded as if the user had no lists.
    if (m_unreadableProfiles) {
        co_await keepUnreadableProfiles(store);
        if (!guard.mounted())
            co_return;
    }
    auto readActiveId = startOn(
        store.preferences, [](PreferenceStore &s) { return s.getString(kActiveProfileIdKey); });
    if (!readActiveId)
        co_return;
    const std::optional<QString> savedActiveId = co_await *readActiveId;
    if (!guard.mounted())
        co_return;
    const QString activeId = savedActiveId.value_or(QString());
    // Read even when the array already gave profiles, because readSecret also moves an old plain
    // copy of this value into the credential store.
    const std::optional<QString> single = co_await readSecret(store, kProfileKey);
    if (!guard.mounted())
        co_return;

    // This also applies when the array was unreadable: the single profile then serves as the list
    // for this run, while writeSecret still refuses to replace the array until its copy is stored.
    if (profiles.isEmpty() && single && !single->isEmpty()) {
        // The single-profile value of older versions becomes the whole list.
        std::optional<XtreamProfile> profile;
        try {
            profile = profileWithStableId(parseProfileObject(*single));
        } catch (const std::exception &e) {
            const QString message = QString::fromUtf8(e.what());
            update([&] { m_status = shelltexts::invalidSavedProfile(message); });
            m_catalogPrefetch.reset();
            emit restoreFinished();
            co_return;
        }
        profiles = {*profile};
        // The local activeId keeps its earlier value, which does no harm: the list has one entry,
        // so the choice below falls on it either way.
        co_await persistProfiles(store, profiles, profile->id);
        if (!guard.mounted())
            co_return;
    }

    if (!profiles.isEmpty()) {
        // The first list is the fallback for an empty or unknown id. With lists a and b, a saved
        // "b" selects b, and a saved "x" selects a.
        XtreamProfile active = profiles.first();
        for (const XtreamProfile &profile : std::as_const(profiles)) {
            if (profile.id == activeId) {
                active = profile;
                break;
            }
        }
        m_titleController->setText(active.title);
        m_serverController->setText(active.serverUrl);
        m_userController->setText(active.username);
        m_passController->setText(active.password);
        update([&] {
            m_profiles = profiles;
            m_activeProfile = active;
            m_section = AppSection::home;
            m_menuSection = AppSection::home;
            m_menuMode = false;
            m_tvContentIndex = 0;
            m_status = shelltexts::home();
        });

        co_await loadUserLists(active);
        if (!guard.mounted())
            co_return;
        // A named optional instead of a conversion inside the awaited call, for the reason given
        // about temporaries in deleteProfile.
        const std::optional<XtreamProfile> toLoad = active;
        co_await loadCatalog(toLoad, false);
        if (!guard.mounted())
            co_return;
    } else if (!listsUnreadable && !m_environment.firstListCode.trimmed().isEmpty()) {
        // No list yet: the code given at start is typed in for the user and loaded.
        if (playlistPresetForCode(m_environment.firstListCode)) {
            // From here the start code takes the same path as a typed one: a code " ab1 " becomes
            // the title "AB1", the preset fills the other fields, and saveAndLoadProfile reads the
            // form.
            m_titleController->setText(m_environment.firstListCode.trimmed().toUpper());
            applyPlaylistPresetFromTitle();
            co_await saveAndLoadProfile();
            if (!guard.mounted())
                co_return;
        } else {
            traceTv(QStringLiteral("first list code not in the preset table: ") +
                    m_environment.firstListCode.trimmed());
        }
    }
    // Not taken (no list to restore): its catalogue is not kept for the whole run.
    m_catalogPrefetch.reset();
    // Sent after the awaited loads, or straight away when there was nothing to load. The branch
    // for an invalid single profile ends early and sends it by itself; an unmounted shell does not
    // send it.
    emit restoreFinished();
}

void VorniNativeShellState::applyPlaylistPresetFromTitle()
{
    const std::optional<XtreamProfile> preset = playlistPresetForCode(m_titleController->text());
    if (!preset)
        return;
    bool filled = false;
    // Writes a field only when its text differs and remembers whether any did. Calling again with
    // the same code therefore changes nothing and leaves the current status in place.
    auto fill = [&filled](TextController *field, const QString &value) {
        if (field->text() != value) {
            field->setText(value);
            filled = true;
        }
    };
    fill(m_serverController.get(), preset->serverUrl);
    fill(m_userController.get(), preset->username);
    fill(m_passController.get(), preset->password);
    if (!filled || !mounted())
        return;
    update([&] { m_status = shelltexts::presetApplied(preset->title); });
}

QCoro::Task<> VorniNativeShellState::saveAndLoadProfile()
{
    ShellGuard guard(this);
    XtreamProfile profile = profileWithStableId(readProfileFromForm());
    if (!profile.isComplete()) {
        update([&] { m_status = shelltexts::profileIncomplete(); });
        co_return;
    }
    // The change is made on a copy, and m_profiles is replaced only after both writes have been
    // awaited, so the shell shows the old lists until then.
    QList<XtreamProfile> profiles = m_profiles;
    const auto same = std::find_if(profiles.begin(), profiles.end(),
                                   [&](const XtreamProfile &p) { return p.id == profile.id; });
    if (same == profiles.end()) {
        profiles.append(profile);
    } else {
        // The same server and user name give the same id, so the entry is replaced where it
        // stands. Saving with a blank title and a new password over a list called "Home" keeps the
        // name "Home" and takes the new password.
        if (profile.title.trimmed().isEmpty())
            profile.title = same->title;
        *same = profile;
    }

    const ShellStores store = stores();
    co_await persistProfiles(store, profiles, profile.id);
    if (!guard.mounted())
        co_return;
    co_await writeSecret(store, kProfileKey, profileText(profile));
    if (!guard.mounted())
        co_return;

    // Saved anew, perhaps with another server or account: its guide is asked for again.
    refetchGuideNextTime(profile.id);
    update([&] {
        // Another list's account must not show under this one until its own arrives.
        if (!m_activeProfile || m_activeProfile->id != profile.id)
            m_accountInfo.reset();
        m_profiles = profiles;
        m_activeProfile = profile;
        m_titleController->clear();
        m_serverController->clear();
        m_userController->clear();
        m_passController->clear();
    });

    co_await loadUserLists(profile);
    if (!guard.mounted())
        co_return;
    const std::optional<XtreamProfile> toLoad = profile;
    co_await loadCatalog(toLoad, false);
}

// Both arguments are taken by value because the coroutine outlives the call and m_profiles may be
// replaced while it waits. The text in before is put ahead of the switching message; deleteProfile
// uses it to keep its own message visible.
QCoro::Task<> VorniNativeShellState::selectProfile(XtreamProfile profile, QString before)
{
    ShellGuard guard(this);
    const ShellStores store = stores();
    auto write = startOn(store.preferences, [&](PreferenceStore &s) {
        return s.setString(kActiveProfileIdKey, profile.id);
    });
    if (!write)
        co_return;
    // A failed write is only logged and the switch goes on for this run. The next start then goes
    // by the id that was stored before.
    try {
        co_await *write;
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "cannot save the active list:" << e.what();
    }
    if (!guard.mounted())
        co_return;
    co_await writeSecret(store, kProfileKey, profileText(profile));
    if (!guard.mounted())
        co_return;

    m_titleController->setText(profile.title);
    m_serverController->setText(profile.serverUrl);
    m_userController->setText(profile.username);
    m_passController->setText(profile.password);
    // Another list: its guide is asked for anew rather than read from what was kept.
    refetchGuideNextTime(profile.id);
    update([&] {
        // A catalogue from the cache brings no account: the previous list's must go.
        if (!m_activeProfile || m_activeProfile->id != profile.id)
            m_accountInfo.reset();
        m_activeProfile = profile;
        resetProfileScopedState();
        const QString switching = shelltexts::switchingList(profile.displayName());
        m_status = before.isEmpty() ? switching : before + QLatin1Char(' ') + switching;
    });

    co_await loadUserLists(profile);
    if (!guard.mounted())
        co_return;
    const std::optional<XtreamProfile> toLoad = profile;
    co_await loadCatalog(toLoad);
}

QCoro::Task<> VorniNativeShellState::deleteProfile(XtreamProfile profile)
{
    ShellGuard guard(this);
    // The remaining lists are worked out on a copy. m_profiles keeps the deleted list until the
    // writes have been awaited, and is replaced in one of the two branches below.
    QList<XtreamProfile> remaining = m_profiles;
    remaining.removeIf([&](const XtreamProfile &p) { return p.id == profile.id; });
    const std::optional<XtreamProfile> next =
        remaining.isEmpty() ? std::nullopt : std::optional<XtreamProfile>(remaining.first());

    // Its stream would otherwise play on with no list to show or stop it.
    const bool deletingActive = m_activeProfile && m_activeProfile->id == profile.id;
    if (deletingActive && m_player && !m_player->loadedMedia().isEmpty()) {
        co_await closePlayer();
        if (!guard.mounted())
            co_return;
    }

    removeKeptGuide(profile.id);
    const ShellStores store = stores();
    // Arguments of awaited calls are named values: GCC 12 destroys some temporaries of a
    // co_await expression twice.
    const QString nextId = next ? next->id : QString();
    // Said whatever follows, so the user sees that the removal took place.
    const QString removed = shelltexts::listRemoved(profile.displayName());
    // When the last list goes, this stores an empty array and an empty active id.
    co_await persistProfiles(store, remaining, nextId);
    if (!guard.mounted())
        co_return;

    if (!next) {
        // Needed because restoreState rebuilds the list from this value when the array is empty:
        // the deleted list would be back at the next start.
        co_await removeSecret(store, kProfileKey);
        if (!guard.mounted())
            co_return;
        // Without a keychain an older version's plain copy of the lists, passwords included,
        // is still in the preferences: it would bring the lists back at the next start.
        co_await scrubPlainCopy(store, kProfilesKey);
        if (!guard.mounted())
            co_return;
        m_titleController->clear();
        m_serverController->clear();
        m_userController->clear();
        m_passController->clear();
        update([&] {
            // A load still running for the deleted list must not fill the catalogue again.
            ++m_catalogGeneration;
            m_loadingCatalog = false;
            m_profiles = remaining;
            m_activeProfile.reset();
            m_accountInfo.reset();
            resetProfileScopedState();
            m_status = removed;
        });
        co_return;
    }

    // selectProfile writes this value too, but it can return before getting there. Writing it
    // first means the deleted list's password does not stay behind in that case.
    co_await writeSecret(store, kProfileKey, profileText(*next));
    if (!guard.mounted())
        co_return;
    // selectProfile changes the active list but not m_profiles, so the shortened list has to be
    // set before the call.
    update([&] { m_profiles = remaining; });
    co_await selectProfile(*next, removed);
}

QString VorniNativeShellState::activeProfileDisplayName() const
{
    return m_activeProfile ? m_activeProfile->displayName() : QString();
}

void VorniNativeShellState::requestSaveAndLoadProfile()
{
    startUserAction(saveAndLoadProfile(), "saveAndLoadProfile");
}

void VorniNativeShellState::requestSelectProfile(const QString &id)
{
    // An id that is no longer in the list does nothing. The coroutine gets its own copy of the
    // profile, and the loop is left at once, so a change to m_profiles by the started action
    // cannot upset the iteration.
    for (const XtreamProfile &profile : std::as_const(m_profiles)) {
        if (profile.id == id) {
            startUserAction(selectProfile(profile), "selectProfile");
            return;
        }
    }
}

void VorniNativeShellState::requestDeleteProfile(const QString &id)
{
    // The id is looked up in the current lists, so a request that comes after the list has gone
    // finds no match and starts nothing.
    for (const XtreamProfile &profile : std::as_const(m_profiles)) {
        if (profile.id == id) {
            startUserAction(deleteProfile(profile), "deleteProfile");
            return;
        }
    }
}
