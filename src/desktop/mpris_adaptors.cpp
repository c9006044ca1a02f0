/*
 * Passes D-Bus calls and property reads on to the MprisService, which holds the state and tests
 * whether a command applies. Values are asked for at each read, with no copy kept here. The one
 * flow the other way is a position jump, which the player adaptor emits again as its own signal.
 */
#include "mpris_adaptors.h"

#include "mpris_service.h"

// The service is also the Qt parent: it deletes the adaptor, and exporting looks for adaptors
// among the registered object's children.
MprisRootAdaptor::MprisRootAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
}

bool MprisRootAdaptor::canRaise() const
{
    return m_service->canRaise();
}
QString MprisRootAdaptor::identity() const
{
    return QString::fromLatin1(MprisService::kIdentity);
}
QString MprisRootAdaptor::desktopEntry() const
{
    return QString::fromLatin1(MprisService::kDesktopEntry);
}
void MprisRootAdaptor::Raise()
{
    m_service->raise();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
    // Qt relays an adaptor's signals to the bus, so emitting Seeked here is what tells clients of
    // the jump.
    connect(service, &MprisService::seeked, this,
            [this](qint64 position) { emit Seeked(position); });
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_service->playbackStatus();
}
double MprisPlayerAdaptor::rate() const
{
    return m_service->rate();
}
void MprisPlayerAdaptor::setRate(double rate)
{
    m_service->setRate(rate);
}
QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_service->metadata();
}
double MprisPlayerAdaptor::volume() const
{
    return m_service->volume();
}
void MprisPlayerAdaptor::setVolume(double volume)
{
    m_service->setVolume(volume);
}
qlonglong MprisPlayerAdaptor::position() const
{
    return m_service->position();
}
bool MprisPlayerAdaptor::canPlay() const
{
    return m_service->canPlay();
}
bool MprisPlayerAdaptor::canPause() const
{
    return m_service->canPause();
}
bool MprisPlayerAdaptor::canSeek() const
{
    return m_service->canSeek();
}
void MprisPlayerAdaptor::Pause()
{
    m_service->pause();
}
void MprisPlayerAdaptor::PlayPause()
{
    m_service->playPause();
}
void MprisPlayerAdaptor::Stop()
{
    m_service->stop();
}
void MprisPlayerAdaptor::Play()
{
    m_service->play();
}
void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    m_service->seek(Offset);
}
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath &TrackId, qlonglong Position)
{
    m_service->setPosition(TrackId, Position);
}
