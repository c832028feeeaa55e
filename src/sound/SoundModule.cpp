// The alert sound's player, built as a module of its own that the program loads at the first
// sound (alerts/AlertPanel.cpp, AlertSound). Qt Multimedia and the sound server's libraries with
// their codecs come with it, so a program that never plays a sound never loads them.
//
// The one entry point has C linkage and passes only Qt Core types, so nothing of this module's
// C++ types crosses the boundary.
#include <QObject>
#include <QSoundEffect>
#include <QUrl>

extern "C" Q_DECL_EXPORT QObject *tokala_create_sound_player(const QUrl *source, QObject *parent)
{
    auto *effect = new QSoundEffect(parent);
    effect->setSource(*source);
    return effect;
}
