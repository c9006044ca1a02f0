#pragma once

#include <QString>
#include <QStringList>

#include <exception>

#include "password_mask.h"
#include "xtream_records.h"

// The status texts of the saved lists, the catalogue and the stores, in one place.
namespace shelltexts {

// The text of a failure as the user may see it: the provider client's message, or the
// exception's own text, never with the password in it.
inline QString failureText(const std::exception &error, const QString &password)
{
    // The pointer form of the cast gives null for other exceptions instead of throwing, which
    // selects what() below. Its bytes are decoded as UTF-8.
    const auto *provider = dynamic_cast<const XtreamException *>(&error);
    const QString text = provider ? provider->message() : QString::fromUtf8(error.what());
    // Masking comes last so that it covers both sources of text; a return before it would let the
    // password reach the screen.
    return maskPassword(text, password);
}

// Plain digits without grouping, whatever the user's locale: 12345 becomes "12345".
inline QString n(qsizetype count)
{
    return QString::number(count);
}

// Stores.
inline QString keychainUnavailable()
{
    return QStringLiteral("Portachiavi non disponibile: le liste non verranno salvate.");
}
// For a damaged file that was moved away; the text names the place it went to. When the move
// itself fails, preferencesDamagedNotMoved() is the one to use.
inline QString preferencesSetAside(const QString &file)
{
    return QStringLiteral("Preferenze danneggiate, spostate in: ") + file;
}
// The file is sound but cannot be used now (held by another program, no permission, full disk).
inline QString preferencesUnavailable(const QString &error)
{
    // The sentence goes on after the error with its own full stop, so the error should come
    // without one: "accesso negato" gives "Preferenze non accessibili: accesso negato. Il file
    // resta intatto; ...".
    return QStringLiteral("Preferenze non accessibili: ") + error +
           QStringLiteral(". Il file resta intatto; le modifiche di questa sessione non verranno "
                          "salvate.");
}
inline QString preferencesDamagedNotMoved(const QString &error)
{
    return QStringLiteral("Preferenze danneggiate, non spostate: ") + error +
           QStringLiteral(". Le modifiche di questa sessione non verranno salvate.");
}
// The key is shown to the user as the name under which the copy can be found, so pass the entry's
// name and not what it holds.
inline QString unreadableProfilesKept(const QString &key)
{
    return QStringLiteral("Liste salvate illeggibili: copia conservata nel portachiavi come ") +
           key + u'.';
}

// Saved lists and presets.
inline QString home()
{
    return QStringLiteral("Home");
}
inline QString invalidSavedProfile(const QString &error)
{
    return QStringLiteral("Profilo salvato non valido: ") + error;
}
inline QString profileIncomplete()
{
    return QStringLiteral("Server, username e password sono obbligatori.");
}
inline QString switchingList(const QString &displayName)
{
    return QStringLiteral("Cambio lista: ") + displayName;
}
inline QString listRemoved(const QString &displayName)
{
    return QStringLiteral("Lista ") + displayName + QStringLiteral(" rimossa.");
}
inline QString presetApplied(const QString &title)
{
    return QStringLiteral("Lista ") + title + QStringLiteral(" compilata automaticamente.");
}

// Catalogue stages; error texts arrive with the password already masked.
inline QString loadingList(const QString &displayName)
{
    return QStringLiteral("Caricamento lista: ") + displayName + QStringLiteral("...");
}
inline QString fromCache(qsizetype live, qsizetype movies, qsizetype series)
{
    return QStringLiteral("Catalogo caricato dalla cache (") + n(live) +
           QStringLiteral(" canali, ") + n(movies) + QStringLiteral(" film, ") + n(series) +
           QStringLiteral(" serie).");
}
inline QString loadingAccount()
{
    return QStringLiteral("Caricamento account...");
}
inline QString accountOk()
{
    return QStringLiteral("Account OK. Caricamento Live TV...");
}
inline QString loadingLive()
{
    return QStringLiteral("Caricamento Live TV...");
}
inline QString liveLoaded(qsizetype live)
{
    return QStringLiteral("Live TV caricata (") + n(live) +
           QStringLiteral("). Caricamento Film...");
}
inline QString liveFailed(const QString &error)
{
    return QStringLiteral("Live non caricata: ") + error;
}
inline QString loadingMovies(qsizetype live)
{
    return QStringLiteral("Caricamento Film... Live disponibili: ") + n(live);
}
inline QString moviesLoaded(qsizetype movies)
{
    return QStringLiteral("Film caricati (") + n(movies) +
           QStringLiteral("). Caricamento Serie...");
}
inline QString moviesFailed(const QString &error, qsizetype live)
{
    return QStringLiteral("Film non caricati: ") + error + QStringLiteral(". Live: ") + n(live);
}
inline QString loadingSeries(qsizetype movies)
{
    return QStringLiteral("Caricamento Serie... Film disponibili: ") + n(movies);
}
inline QString allLoaded(qsizetype live, qsizetype movies, qsizetype series)
{
    return QStringLiteral("Caricati ") + n(live) + QStringLiteral(" canali, ") + n(movies) +
           QStringLiteral(" film e ") + n(series) + QStringLiteral(" serie.");
}
inline QString seriesFailed(const QString &error, qsizetype movies)
{
    return QStringLiteral("Serie non caricate: ") + error + QStringLiteral(". Film: ") + n(movies);
}
inline QString categoriesFailed(const QString &error)
{
    return QStringLiteral("Categorie non caricate: ") + error;
}
// The last word of a load in which stages failed: each failure's text, in the order they ran.
inline QString stageFailures(const QStringList &failures)
{
    return failures.join(QStringLiteral(" · "));
}
inline QString catalogError(const QString &error)
{
    return QStringLiteral("Errore catalogo: ") + error;
}
inline QString playerError(const QString &error)
{
    return QStringLiteral("Player error: ") + error;
}
// The picture plays, but no sound device could be opened: no failure of the playback.
inline QString playingWithoutSound()
{
    return QStringLiteral("In riproduzione senza audio: nessun dispositivo audio disponibile");
}
// What the user asked for broke in a way its own steps did not foresee.
inline QString actionFailed(const QString &error)
{
    return QStringLiteral("Operazione non riuscita: ") + error;
}
inline QString cacheNotSaved(const QString &error)
{
    return QStringLiteral("Cache del catalogo non salvata: ") + error;
}

} // namespace shelltexts
